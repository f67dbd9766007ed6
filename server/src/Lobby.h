#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Log.h"
#include "Room.h"
#include "trelline/server/Settings.h"
#include "trelline/wire/Messages.h"

namespace trelline::server {

// Everybody who may meet: one application id, one application version, one region. Clients of
// different scopes never see each other's rooms or counts.
struct Scope {
    std::string key;
    std::unordered_map<std::string, std::shared_ptr<Room>> rooms;  // by name
    std::map<std::uint64_t, Room*> joinable;                       // oldest first
    std::unordered_map<std::uint64_t, Session*> members;           // each leaves before it ends
    int playersInRooms = 0;                                        // active seats
    bool statsChanged = false;
};

// Matchmaking and room membership for the whole server, behind one mutex. The operations taking
// a session are called on that session's I/O thread: they are the only writers of its membership.
class Lobby {
  public:
    Lobby(const Settings& settings, Log& log);

    // Puts the session into its scope and sends it the connect result and the current counts.
    void enter(const std::shared_ptr<Session>& session);
    void createRoom(const std::shared_ptr<Session>& session, const wire::CreateRoom& request);
    void joinRandomRoom(const std::shared_ptr<Session>& session,
                        const wire::JoinRandomRoom& request);
    // Leaves the session's room if it has one and answers with a leave result.
    void leaveRoom(const std::shared_ptr<Session>& session, bool willComeBack);
    // Hands a custom event to the receivers in the sender's room; takes only the room's mutex.
    void relay(Session& sender, const wire::RaiseEvent& request);
    // The session's connection is going: out of its scope, and its seat turns inactive (rooms
    // that keep seats) or goes.
    void drop(Session& session);
    // Expires inactive seats and empty rooms, and sends changed counts; run periodically.
    void tick(Clock::time_point now);

  private:
    Scope& scopeOf(const Session& session);
    void leaveSeat(Scope& scope, const std::shared_ptr<Room>& room, int number, bool inactive,
                   Clock::time_point now);
    void removeIfDone(Scope& scope, const std::shared_ptr<Room>& room, Clock::time_point now);
    void updateJoinable(Scope& scope, Room& room);
    void sendStats(Scope& scope);

    const Settings& settings_;
    Log& log_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Scope>> scopes_;
    std::uint64_t nextSequence_ = 1;
    int roomCount_ = 0;
    Clock::time_point lastStats_{};
};

}  // namespace trelline::server

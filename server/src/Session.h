#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "EventLoop.h"
#include "Log.h"
#include "Outbox.h"
#include "TokenBucket.h"
#include "WebSocketFrames.h"
#include "trelline/server/Settings.h"
#include "trelline/wire/Codec.h"

namespace trelline::server {

class Lobby;
struct Room;

// Counts the sessions alive, so the server can refuse connections past its limit and wait for
// all of them to go when it stops.
class SessionRegistry {
  public:
    void add(std::uint64_t id, const std::weak_ptr<class Session>& session);
    void remove(std::uint64_t id);
    [[nodiscard]] int count();
    // Every session still alive.
    [[nodiscard]] std::vector<std::shared_ptr<class Session>> all();
    // Waits until no session is alive or the time is up; true when none is left.
    bool waitUntilEmpty(std::chrono::milliseconds limit);

  private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::unordered_map<std::uint64_t, std::weak_ptr<class Session>> sessions_;
};

// One client connection once its WebSocket is open: the reading of its frames, its outgoing
// frames and its stage of the conversation. It lives on one event loop (its home); everything
// but deliver(), flush(), attach() and shutdown() runs there.
//
// Outgoing frames are queued under a mutex and written at the end of the turn of whichever loop
// queued them: a relay is written by the thread that read it, with every other frame queued for
// the same client in that turn, in one send. Only when the socket cannot take everything does the
// home loop wait for it to drain.
class Session final : public std::enable_shared_from_this<Session>,
                      public EventLoop::Member,
                      public EventLoop::Flushable {
  public:
    Session(std::uint64_t id, EventLoop& home, Lobby& lobby, SessionRegistry& registry,
            const Settings& settings, Log& log, std::string remote);
    ~Session();

    // The WebSocket handshake is done: the connected socket (the session owns it from now on),
    // the Host the client asked for, and whatever it sent after its handshake. Called once, on
    // the accepting thread; the session starts on its home loop.
    void attach(int fd, std::string host, std::vector<std::uint8_t> early);
    // Queues one message for this client; any thread, also with the lobby's locks held. An
    // unreliable message is dropped while more than half the queue limit waits; a client whose
    // queue would overflow is dropped.
    void deliver(std::span<const std::uint8_t> message, bool reliable);
    // Closes the connection because the server stops; any thread.
    void shutdown();

    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] std::string label() const { return "client #" + std::to_string(id_); }
    [[nodiscard]] const std::string& remote() const { return remote_; }

    // Fixed once the client has chosen its region.
    std::string scopeKey;
    std::string userName;
    std::string userId;
    std::string region;
    // The room the client is in: written only by the lobby on this session's loop.
    std::shared_ptr<Room> room;
    int playerNumber = 0;
    // Rooms created by this connection that still exist; guarded by the lobby's mutex.
    int roomsAlive = 0;

  private:
    enum class Stage { handshake, hello, region, ready, closing };

    void onReady(std::uint32_t events) override;
    void onSweep(Clock::time_point now) override;
    void flush() override;

    void start(std::string host, std::vector<std::uint8_t> early);
    void readAvailable();
    // Handles the complete pieces of data[0, size); returns the bytes taken (the rest begins an
    // incomplete frame).
    std::size_t processInput(std::uint8_t* data, std::size_t size);
    void onMessage(bool text, std::span<const std::uint8_t> payload);
    void onCloseFrame(std::uint16_t code);
    void handle(const wire::ClientMessage& message);
    void onHello(const wire::Hello& hello);
    void onSelectRegion(const wire::SelectRegion& request);
    void refuse(std::int32_t code, const std::string& text, const std::string& logLine);
    void sendNow(const wire::ServerMessage& message);
    void fault(const std::string& reason, std::uint16_t closeCode, bool flush);
    // Starts the closing handshake with our close frame (after the queued frames when `flush`).
    void closeAfter(std::uint16_t closeCode, const std::string& reason, bool flush);
    // A WebSocket violation by the client: logged, then a close frame with `closeCode`.
    void failConnection(std::uint16_t closeCode, boost::system::error_code error);
    // The connection is gone without a closing handshake (or it ended one).
    void lost(const std::string& why);
    void closeSocket();
    void leaveLobby();

    // Outgoing, under outMutex_.
    void queueControl(ws::Opcode opcode, std::span<const std::uint8_t> payload);
    void queueClose(std::uint16_t closeCode, const std::string& reason, bool flush);
    void scheduleFlush();
    void writeQueued();
    void onWritable();

    const std::uint64_t id_;
    EventLoop& loop_;
    Lobby& lobby_;
    SessionRegistry& registry_;
    const Settings& settings_;
    Log& log_;
    const std::string remote_;
    TokenBucket bucket_;
    ws::FrameReader reader_;

    int pendingFd_ = -1;  // from attach() until the home loop starts the session

    // Home loop only.
    Stage stage_ = Stage::handshake;
    bool inLobby_ = false;
    bool stopRequested_ = false;  // shutdown() came before the socket did
    bool pingSent_ = false;       // since the client last sent anything
    bool discarding_ = false;     // after a violation: input is dropped until the end
    std::string host_;
    Clock::time_point lastReceived_{};
    Clock::time_point helloDeadline_{};
    Clock::time_point closeDeadline_{};
    std::vector<std::uint8_t> in_;  // the start of a frame not yet complete

    // Any thread, under outMutex_. The descriptor is written only on the home loop, under the
    // mutex; other threads use it under the mutex, so it is never closed under their feet.
    std::mutex outMutex_;
    int fd_ = -1;
    Outbox outbox_;
    bool flushScheduled_ = false;
    bool waitingWritable_ = false;  // the socket was full; the home loop watches for room
    bool closeRequested_ = false;   // no more messages are queued
    bool closeQueued_ = false;      // our close frame is queued or sent: nothing may follow it
    bool shutDown_ = false;         // our side of the stream is shut after the close frame
    bool overflowed_ = false;
};

}  // namespace trelline::server

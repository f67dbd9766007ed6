/*
 * Groups sessions into scopes and manages the rooms inside them: creating, random matching,
 * leaving, relaying events and expiring what is left behind. Membership changes run under the
 * lobby mutex and take a room's mutex inside it, never the other way round; relay() takes only the
 * room's mutex, so game traffic does not wait for matchmaking. Every change to a room's seats is
 * followed by updateJoinable(), which keeps the matching index in step. tick() must run
 * periodically, as kept seats, lingering rooms and changed counts are dealt with there.
 */
#include "Lobby.h"

#include <algorithm>
#include <random>

#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "Session.h"
#include "trelline/wire/Codec.h"

namespace trelline::server {

namespace codes = ExitGames::LoadBalancing::ErrorCode;

namespace {
constexpr std::size_t kMaxRoomNameBytes = 256;

// The encoding of one message in this thread's buffer, valid until the next call: receivers copy
// it into their queues, so a message costs no allocation of its own.
std::span<const std::uint8_t> encoded(const wire::ServerMessage& message) {
    // One buffer per thread also means a returned span must be delivered before anything else is
    // encoded on that thread.
    static thread_local wire::Bytes buffer;
    wire::encodeInto(message, buffer);
    return buffer;
}
void send(Session& session, const wire::ServerMessage& message) {
    session.deliver(encoded(message), true);
}

// Sends to every active seat with a live connection, except `except` (0: nobody excepted).
// The caller holds the room's mutex.
void sendToRoom(const Room& room, std::span<const std::uint8_t> frame, bool reliable,
                int except = 0) {
    for (const auto& seat : room.seats) {
        if (!seat.active || seat.number == except) continue;
        if (seat.session != nullptr) seat.session->deliver(frame, reliable);
    }
}

// A negative request asks for the longest time allowed. With a cap of 60000, -1 gives 60000, 5000
// stays 5000 and 90000 becomes 60000.
int clampTtl(int requested, int cap) {
    return requested < 0 ? cap : std::min(requested, cap);
}

// The sequence number keeps generated names apart from each other. A client may still have chosen
// the same text for its own room, so createRoom() checks these names too.
std::string generatedName(std::uint64_t sequence) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return "room-" + std::to_string(sequence) + "-" + std::to_string(random() % 1000000);
}
}  // namespace

Lobby::Lobby(const Settings& settings, Log& log) : settings_(settings), log_(log) {}

// Creates the scope on first use; the caller holds the lobby mutex. tick() removes it once it has
// neither members nor rooms.
Scope& Lobby::scopeOf(const Session& session) {
    auto& slot = scopes_[session.scopeKey];
    if (!slot) {
        slot = std::make_unique<Scope>();
        slot->key = session.scopeKey;
    }
    return *slot;
}

void Lobby::enter(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    Scope& scope = scopeOf(*session);
    // Joining the scope and sending the connect result happen under one lock, so a count broadcast
    // from tick() cannot reach the client ahead of its connect result.
    scope.members[session->id()] = session.get();
    send(*session, wire::ConnectResult{codes::OK, {}, session->region, settings_.cluster});
    send(*session,
         wire::Stats{scope.playersInRooms, static_cast<std::int32_t>(scope.rooms.size())});
}

void Lobby::createRoom(const std::shared_ptr<Session>& session, const wire::CreateRoom& request) {
    auto refuse = [&](std::int32_t code, std::string text) {
        send(*session, wire::RoomResult{wire::CreateRoom::kType, code, std::move(text), {}, -1, 0});
    };
    std::lock_guard lock(mutex_);
    if (session->room)
        return refuse(codes::OPERATION_NOT_ALLOWED_IN_CURRENT_STATE, "already in a room");
    if (request.name.size() > kMaxRoomNameBytes)
        return refuse(codes::INVALID_OPERATION, "room name too long");
    Scope& scope = scopeOf(*session);
    // A request refused further down still uses up a number. The gaps do no harm, since only
    // uniqueness and order count.
    const std::uint64_t sequence = nextSequence_++;
    const std::string name = request.name.empty() ? generatedName(sequence) : request.name;
    if (scope.rooms.count(name) != 0)
        return refuse(codes::GAME_ID_ALREADY_EXISTS, "a room of that name exists");
    if (session->roomsAlive >= settings_.maxRoomsPerClient)
        return refuse(codes::OPERATION_LIMIT_REACHED,
                      "too many rooms created by this client still exist");
    if (roomCount_ >= settings_.maxRooms)
        return refuse(codes::SERVER_FULL, "the server holds no more rooms");

    auto room = std::make_shared<Room>();
    room->name = name;
    room->sequence = sequence;
    // The limit must fit the 8-bit maxPlayers field and admit at least the creator. A setting of
    // 1000 gives a cap of 255; with a cap of 20, a request for 0 gets 20, for 4 gets 4 and for 50
    // gets 20.
    const int cap = std::clamp(settings_.maxPlayersPerRoom, 1, 255);
    room->maxPlayers = static_cast<std::uint8_t>(
        request.maxPlayers == 0 ? cap : std::min<int>(request.maxPlayers, cap));
    room->isVisible = request.isVisible;
    room->isOpen = request.isOpen;
    room->suppressRoomEvents = request.suppressRoomEvents;
    room->publishUserId = request.publishUserId;
    room->playerTtlMs = clampTtl(request.playerTtlMs, settings_.maxPlayerTtlMs);
    room->emptyRoomTtlMs = clampTtl(request.emptyRoomTtlMs, settings_.maxEmptyRoomTtlMs);
    // Held weakly, so a room that outlives its creator's session does not keep that session alive.
    room->creator = session;
    {
        std::lock_guard roomLock(room->mutex);
        room->seats.push_back(
            Seat{room->nextNumber++, session.get(), session->userName, session->userId, true, {}});
    }
    scope.rooms.emplace(name, room);
    ++roomCount_;
    ++session->roomsAlive;
    ++scope.playersInRooms;
    scope.statsChanged = true;
    updateJoinable(scope, *room);
    session->room = room;
    // This 1, like those in the two messages below, must equal the number the first seat took from
    // nextNumber.
    session->playerNumber = 1;

    send(*session,
         wire::RoomResult{wire::CreateRoom::kType, codes::OK, {}, name, 1, room->maxPlayers});
    if (!room->suppressRoomEvents)
        send(*session, wire::JoinEvent{
                           1, {1}, session->userName, room->publishUserId ? session->userId : ""});
    log_.detail(session->label() + " created room '" + name + "' for " +
                std::to_string(room->maxPlayers));
}

void Lobby::joinRandomRoom(const std::shared_ptr<Session>& session,
                           const wire::JoinRandomRoom& request) {
    auto refuse = [&](std::int32_t code, std::string text) {
        send(*session,
             wire::RoomResult{wire::JoinRandomRoom::kType, code, std::move(text), {}, -1, 0});
    };
    std::lock_guard lock(mutex_);
    if (session->room)
        return refuse(codes::OPERATION_NOT_ALLOWED_IN_CURRENT_STATE, "already in a room");
    Scope& scope = scopeOf(*session);
    Room* found = nullptr;
    // The map is ordered by sequence, so the oldest fitting room fills first. A nonzero maxPlayers
    // must match exactly: with room 3 for four players and room 5 for two, a request for 2 gets
    // room 5 and a request for 0 gets room 3.
    for (auto& [sequence, room] : scope.joinable) {
        if (request.maxPlayers == 0 || room->maxPlayers == request.maxPlayers) {
            found = room;
            break;
        }
    }
    if (found == nullptr) return refuse(codes::NO_MATCH_FOUND, "no open room matches");
    // The index holds raw pointers, so shared ownership is fetched from scope.rooms. The lookup
    // cannot miss, because removeIfDone() takes a room out of both maps under the lobby mutex.
    const std::shared_ptr<Room> room = scope.rooms.at(found->name);
    const std::string userId = room->publishUserId ? session->userId : "";
    int number = 0;
    {
        std::lock_guard roomLock(room->mutex);
        number = room->nextNumber++;
        // The seat is added before the join event is built, so the newcomer is in its list of
        // active numbers and receives the event as well.
        room->seats.push_back(
            Seat{number, session.get(), session->userName, session->userId, true, {}});
        // Sent while the room's mutex is held: relay() needs that mutex, so no other player's
        // event can reach the newcomer before its own room result.
        send(*session,
             wire::RoomResult{
                 wire::JoinRandomRoom::kType, codes::OK, {}, room->name, number, room->maxPlayers});
        if (!room->suppressRoomEvents)
            sendToRoom(
                *room,
                encoded(wire::JoinEvent{number, room->activeNumbers(), session->userName, userId}),
                true);
    }
    ++scope.playersInRooms;
    scope.statsChanged = true;
    updateJoinable(scope, *room);
    session->room = room;
    session->playerNumber = number;
    log_.detail(session->label() + " joined room '" + room->name + "' as player " +
                std::to_string(number));
}

void Lobby::leaveRoom(const std::shared_ptr<Session>& session, bool willComeBack) {
    std::lock_guard lock(mutex_);
    if (auto room = session->room) {
        // The seat is kept only if the client says it will return and the room allows a time for
        // it.
        const bool inactive = willComeBack && room->playerTtlMs > 0;
        // The local pointer keeps the room alive from here on, even if leaveSeat() removes it from
        // the scope.
        session->room.reset();
        leaveSeat(scopeOf(*session), room, session->playerNumber, inactive, Clock::now());
        log_.detail(session->label() + " left room '" + room->name + "'");
    }
    // Also sent when there was no room to leave, so the client gets its answer either way.
    send(*session, wire::LeaveResult{codes::OK, {}});
}

void Lobby::relay(Session& sender, const wire::RaiseEvent& request) {
    // Only this thread changes the sender's room, so the room outlives the call.
    Room* room = sender.room.get();
    if (room == nullptr) return;  // a client that just left may still have events on the way
    if (request.receiverGroup > 1) {
        send(sender, wire::ServerError{codes::INVALID_OPERATION, "unknown receiver group"});
        return;
    }
    // Encoded before the room is locked, to hold its mutex only for the delivery.
    const auto frame = encoded(wire::CustomEvent{
        sender.playerNumber, request.code, request.reliable, request.channel, request.content});
    std::lock_guard roomLock(room->mutex);
    // Group 1 includes the sender, group 0 leaves it out.
    sendToRoom(*room, frame, request.reliable,
               request.receiverGroup == 1 ? 0 : sender.playerNumber);
}

void Lobby::drop(Session& session) {
    std::lock_guard lock(mutex_);
    // Looked up with find() and not scopeOf(), which would create a scope for a session that never
    // entered one. A repeated call finds no member and no room and changes nothing.
    auto it = scopes_.find(session.scopeKey);
    if (it == scopes_.end()) return;
    Scope& scope = *it->second;
    scope.members.erase(session.id());
    if (auto room = session.room) {
        session.room.reset();
        // A lost connection says nothing about coming back, so the seat is kept whenever the room
        // has a player TTL.
        leaveSeat(scope, room, session.playerNumber, room->playerTtlMs > 0, Clock::now());
    }
}

// Turns a seat inactive or removes it, and tells the others. Lobby mutex held.
void Lobby::leaveSeat(Scope& scope, const std::shared_ptr<Room>& room, int number, bool inactive,
                      Clock::time_point now) {
    {
        std::lock_guard roomLock(room->mutex);
        auto seat = std::find_if(room->seats.begin(), room->seats.end(),
                                 [number](const Seat& s) { return s.number == number; });
        // Leaving before the counters below change keeps one seat from being subtracted twice.
        if (seat == room->seats.end() || !seat->active) return;
        if (inactive) {
            seat->active = false;
            seat->session = nullptr;
            seat->inactiveUntil = now + std::chrono::milliseconds(room->playerTtlMs);
        } else {
            room->seats.erase(seat);
        }
        // The empty-room time starts when the last active player goes, even if inactive seats
        // remain.
        if (room->activeCount() == 0)
            room->emptyUntil = now + std::chrono::milliseconds(room->emptyRoomTtlMs);
        if (!room->suppressRoomEvents)
            sendToRoom(*room, encoded(wire::LeaveEvent{number, inactive}), true);
    }
    // Inactive seats do not count as players, so the count drops here in both cases and tick()
    // leaves it alone when such a seat expires.
    --scope.playersInRooms;
    scope.statsChanged = true;
    updateJoinable(scope, *room);
    removeIfDone(scope, room, now);
}

// A room goes once it has no seats at all and its empty time is over. With a TTL of 10 s for the
// empty room and 60 s for players, a last player who turns inactive at 0 holds the room until the
// first tick at 60 s or later. With both at 0, the room goes within the same leaveSeat() call.
void Lobby::removeIfDone(Scope& scope, const std::shared_ptr<Room>& room, Clock::time_point now) {
    {
        std::lock_guard roomLock(room->mutex);
        if (!room->seats.empty() || now < room->emptyUntil) return;
    }
    // The index entry goes first, since its raw pointer would dangle once the room is released.
    scope.joinable.erase(room->sequence);
    // Gives the creator back one room of its allowance, if its session still exists.
    if (auto creator = room->creator.lock()) --creator->roomsAlive;
    log_.detail("room '" + room->name + "' closed");
    scope.rooms.erase(room->name);  // may release the room; nothing below touches it
    --roomCount_;
    scope.statsChanged = true;
}

// May be called after any change: adding a listed room or erasing an unlisted one has no effect.
// The caller holds the lobby mutex but not the room's, which is taken here.
void Lobby::updateJoinable(Scope& scope, Room& room) {
    bool joinable = false;
    {
        std::lock_guard roomLock(room.mutex);
        joinable = room.isJoinable();
    }
    if (joinable)
        scope.joinable.emplace(room.sequence, &room);
    else
        scope.joinable.erase(room.sequence);
}

void Lobby::sendStats(Scope& scope) {
    // Encoded once for the whole scope; each member copies the same bytes.
    const auto frame =
        encoded(wire::Stats{scope.playersInRooms, static_cast<std::int32_t>(scope.rooms.size())});
    for (auto& [id, member] : scope.members) member->deliver(frame, true);
}

void Lobby::tick(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool statsDue = now - lastStats_ >= std::chrono::milliseconds(settings_.statsIntervalMs);
    for (auto it = scopes_.begin(); it != scopes_.end();) {
        Scope& scope = *it->second;
        // Candidates are collected first because removeIfDone() erases from scope.rooms, which
        // would invalidate the iterator of a loop over that map.
        std::vector<std::shared_ptr<Room>> waiting;
        for (auto& [name, room] : scope.rooms) {
            std::lock_guard roomLock(room->mutex);
            // Picks rooms with an inactive seat, such as three seats with two active, and rooms
            // with no seats that wait out their empty time.
            if (room->activeCount() < static_cast<int>(room->seats.size()) || room->seats.empty())
                waiting.push_back(room);
        }
        for (auto& room : waiting) {
            {
                std::lock_guard roomLock(room->mutex);
                for (auto seat = room->seats.begin(); seat != room->seats.end();) {
                    if (seat->active || now < seat->inactiveUntil) {
                        ++seat;
                        continue;
                    }
                    const int number = seat->number;
                    seat = room->seats.erase(seat);
                    // The second leave event for this player: the first announced the seat as
                    // inactive, this one says it is gone for good.
                    if (!room->suppressRoomEvents)
                        sendToRoom(*room, encoded(wire::LeaveEvent{number, false}), true);
                }
            }
            updateJoinable(scope, *room);
            removeIfDone(scope, room, now);
        }
        // A change that comes before the interval is over leaves the flag set, so several changes
        // go out as one message at the next due tick.
        if (statsDue && scope.statsChanged) {
            sendStats(scope);
            scope.statsChanged = false;
        }
        if (scope.members.empty() && scope.rooms.empty())
            it = scopes_.erase(it);
        else
            ++it;
    }
    // Set after the loop, so one decision holds for all scopes in this tick.
    if (statsDue) lastStats_ = now;
}

}  // namespace trelline::server

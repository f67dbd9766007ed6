// The room server's lobby driven by a script, in-process: sessions that greet, send frames (raw,
// or messages made from a few bytes so the fuzzer reaches deep states soon), lose their
// connection, and ticks of a clock the script moves. After every step each session's room holds
// its seat and each active seat names a session in that room; at the end, once every connection
// is gone and the longest time-to-live has passed, no room is left.
//
// The sessions have no connection: what the lobby sends them waits in their queues, and the
// event loop they belong to never runs. The script is read one byte at a time; an input that ends
// early ends the script.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "EventLoop.h"
#include "Lobby.h"
#include "Log.h"
#include "Room.h"
#include "Session.h"
#include "harness.h"
#include "trelline/wire/Codec.h"

namespace trelline::fuzz {
namespace {

namespace wire = trelline::wire;
using server::Clock;

// Counts lost sessions too, since `players_` does not shrink: after six connects a script can open
// no more.
constexpr std::size_t kMaxSessions = 6;
// Milliseconds, indexed by two bits of the script. The largest has to stay below the two minutes
// `play` adds at its end, or a room could rightly still be there when the final check runs.
constexpr int kTtlChoices[] = {0, 50, 1000, 60'000};

// Reads the input front to back. `at_` does not pass the end, and reads beyond it give zeros or
// fewer bytes, so the code that builds messages needs no checks for a short input.
class Script {
  public:
    explicit Script(Input input) : input_(input) {}
    [[nodiscard]] bool done() const { return at_ >= input_.size(); }
    std::uint8_t byte() { return done() ? 0 : input_[at_++]; }
    bool bit() { return (byte() & 1u) != 0; }
    Input bytes(std::size_t count) {
        // Cuts a length that runs past the end down to what is left. The subtraction cannot wrap,
        // because `at_` is at most the size.
        count = std::min(count, input_.size() - at_);
        const Input taken = input_.subspan(at_, count);
        at_ += count;
        return taken;
    }

  private:
    Input input_;
    std::size_t at_ = 0;
};

// Takes the first two bytes of the script. Limits of 0x85 give 2 rooms per client, 2 rooms and, by
// the top bit, 16 players per room. Without that bit the players number 1 to 4. The ones added
// keep each limit above zero.
server::Settings settingsFrom(Script& script) {
    server::Settings settings;
    const std::uint8_t limits = script.byte();
    settings.maxRoomsPerClient = 1 + (limits & 3);
    settings.maxRooms = 1 + ((limits >> 2) & 7);
    settings.maxPlayersPerRoom = (limits & 0x80) != 0 ? 16 : 1 + ((limits >> 5) & 3);
    const std::uint8_t ttls = script.byte();
    settings.maxPlayerTtlMs = kTtlChoices[ttls & 3];
    settings.maxEmptyRoomTtlMs = kTtlChoices[(ttls >> 2) & 3];
    settings.verbose = true;
    settings.log = [](const std::string&) {};
    return settings;
}

// Contents that matter to the receivers: cells, whole-number and huge floats, texts, nothing.
wire::Value contentFrom(Script& script) {
    // One byte chooses the content, and cases 0 and 4 read a second. `ScriptWriter::raise` has to
    // be changed together with these cases.
    switch (script.byte() % 8) {
        case 0:
            return std::int32_t{script.byte() % 10};
        case 1:
            return 4.0f;
        case 2:
            return 18446744073709551616.0f;
        case 3:
            return -0.0;
        case 4:
            return std::string(script.byte(), '\n');
        case 5:
            return std::int64_t{std::numeric_limits<std::int64_t>::min()};
        case 6:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            return wire::Value{};
    }
}

// Builds a message from a few bytes, so a small change to the input gives another valid message
// rather than a frame that does not decode. `ScriptWriter` writes this format, and the order of
// the reads is part of it.
wire::ClientMessage messageFrom(Script& script) {
    switch (script.byte() % 4) {
        case 0: {
            wire::CreateRoom create;
            const std::uint8_t name = script.byte();
            // Three names and the empty one, few enough that scripts often ask for a name already
            // taken.
            create.name = (name & 3) == 0 ? "" : "room " + std::to_string(name & 3);
            create.maxPlayers = static_cast<std::uint8_t>(script.byte() % 5);
            const std::uint8_t flags = script.byte();
            create.isVisible = (flags & 1) != 0;
            create.isOpen = (flags & 2) != 0;
            create.suppressRoomEvents = (flags & 4) != 0;
            create.publishUserId = (flags & 8) != 0;
            // Both times share the choice in bits 5 and 6, and each has its own flag that replaces
            // it with -1. Flags 0x50 give -1 for the player and 1000 ms for the empty room.
            create.playerTtlMs = (flags & 0x10) != 0 ? -1 : kTtlChoices[(flags >> 5) & 3];
            create.emptyRoomTtlMs = (flags & 0x80) != 0 ? -1 : kTtlChoices[(flags >> 5) & 3];
            return create;
        }
        case 1:
            return wire::JoinRandomRoom{static_cast<std::uint8_t>(script.byte() % 4)};
        case 2:
            return wire::LeaveRoom{script.bit()};
        default: {
            wire::RaiseEvent raise;
            raise.code = script.byte();
            raise.reliable = script.bit();
            raise.receiverGroup = static_cast<std::uint8_t>(script.byte() % 3);
            raise.content = contentFrom(script);
            return raise;
        }
    }
}

// Stays in the list after the connection is lost, holding the session so that its address remains
// valid for the checks.
struct Player {
    std::shared_ptr<server::Session> session;
    bool connected = true;
};

// Members are built in the order they are declared, and that order matters: `settings_` takes the
// first two script bytes, and `log_` and `lobby_` are built from the members before them.
// `players_` comes after the lobby and the loop, so its hold on the sessions is released first.
class Run {
  public:
    explicit Run(Script& script)
        : script_(script),
          settings_(settingsFrom(script)),
          log_(settings_.log, settings_.verbose),
          lobby_(settings_, log_),
          loop_(std::chrono::milliseconds(50)),
          start_(Clock::now()) {}

    // Checks after each step, so a broken promise shows at the step that caused it. The loop ends
    // because each step reads at least one byte.
    void play() {
        while (!script_.done()) {
            step();
            checkSeats();
        }
        // Every connection goes; past the longest time-to-live nothing may be left.
        for (Player& player : players_) loseConnection(player);
        checkSeats();
        // Starts from the later of the script's clock and the real one, as the script may have
        // moved its own far ahead or hardly at all.
        lobby_.tick(std::max(now_, Clock::now()) + std::chrono::minutes(2));
        // The sessions are still alive here, so a session that kept its pointer to a room fails
        // this check too.
        for (const auto& room : rooms_)
            require(room.expired(), "no room outlives its players and its time-to-live");
    }

  private:
    void step() {
        switch (script_.byte() % 5) {
            case 0:
                connect();
                return;
            case 1: {
                Player* player = pick();
                const std::size_t length = script_.byte() | (std::size_t{script_.byte()} & 0x0f)
                                                                << 8;
                // The frame's bytes are taken before the player is checked, so a step for a lost
                // player uses up the same bytes and the following steps keep their meaning. A
                // frame that does not decode is dropped.
                const auto decoded = wire::decodeClientMessage(script_.bytes(length));
                if (player == nullptr) return;
                if (const auto* message = std::get_if<wire::ClientMessage>(&decoded))
                    handle(*player, *message);
                return;
            }
            case 2: {
                Player* player = pick();
                // Read even when there is no player to send it, for the same reason.
                const wire::ClientMessage message = messageFrom(script_);
                if (player != nullptr) handle(*player, message);
                return;
            }
            case 3:
                // Moves forward by 0 to 2550 ms, without any real waiting.
                now_ += std::chrono::milliseconds(10 * script_.byte());
                lobby_.tick(now_);
                return;
            default:
                if (Player* player = pick()) loseConnection(*player);
                return;
        }
    }

    // A session past its greeting, in one of two scopes.
    void connect() {
        // Read before the limit check, so a refused connect also takes its byte.
        const bool otherScope = script_.bit();
        if (players_.size() >= kMaxSessions) return;
        // Starts at 1 and is not reused, since lost players stay in the list.
        const std::uint64_t id = players_.size() + 1;
        auto session = std::make_shared<server::Session>(id, loop_, lobby_, registry_, settings_,
                                                         log_, "fuzz #" + std::to_string(id));
        registry_.add(id, session);
        session->scopeKey = otherScope ? "5:other1:1" : "4:game1:1";
        session->userName = "player " + std::to_string(id);
        session->userId = std::to_string(id);
        session->region = "local";
        lobby_.enter(session);
        players_.push_back({std::move(session), true});
    }

    // Takes one byte even when nobody is connected yet. With three players, byte 7 picks index 1.
    // A lost player gives null rather than the next one, so a number keeps meaning the same
    // session.
    Player* pick() {
        const std::uint8_t which = script_.byte();
        if (players_.empty()) return nullptr;
        Player& player = players_[which % players_.size()];
        return player.connected ? &player : nullptr;
    }

    // What a session does with a message once it has chosen its region.
    void handle(Player& player, const wire::ClientMessage& message) {
        // A message of another kind, such as a Hello from a raw frame, matches no branch and
        // changes nothing.
        const auto& session = player.session;
        if (const auto* create = std::get_if<wire::CreateRoom>(&message)) {
            lobby_.createRoom(session, *create);
        } else if (const auto* join = std::get_if<wire::JoinRandomRoom>(&message)) {
            lobby_.joinRandomRoom(session, *join);
        } else if (const auto* leave = std::get_if<wire::LeaveRoom>(&message)) {
            lobby_.leaveRoom(session, leave->willComeBack);
        } else if (const auto* raise = std::get_if<wire::RaiseEvent>(&message)) {
            // Encodes the event as the receivers would get it and decodes it again. This runs
            // before the relay, and also when the session is in no room.
            const auto relayed = wire::decodeServerMessage(wire::encode(wire::ServerMessage(
                wire::CustomEvent{session->playerNumber, raise->code, raise->reliable,
                                  raise->channel, raise->content})));
            require(std::holds_alternative<wire::ServerMessage>(relayed),
                    "an event the lobby relays decodes at the receivers");
            lobby_.relay(*session, *raise);
        }
        // Keeps a weak pointer, so this list does not hold a room alive and spoil the final check.
        // The same room is added again with each message, which just repeats its checks.
        if (session->room) rooms_.push_back(session->room);
    }

    // A second loss of the same player does nothing, so the lobby drops each session once,
    // although `play` calls this for all players at the end.
    void loseConnection(Player& player) {
        if (!player.connected) return;
        player.connected = false;
        lobby_.drop(*player.session);
    }

    // Compares addresses without following `session`, so a seat naming an unknown session gives
    // null instead of a bad read.
    const Player* playerOf(const server::Session* session) const {
        for (const Player& player : players_)
            if (player.session.get() == session) return &player;
        return nullptr;
    }

    // Checks both directions: from each session to its seat, then from each room's seats back to
    // the sessions. One direction alone would miss a seat left behind, or a session whose seat is
    // gone.
    void checkSeats() const {
        for (const Player& player : players_) {
            const server::Session& session = *player.session;
            require(session.roomsAlive >= 0 && session.roomsAlive <= settings_.maxRoomsPerClient,
                    "a session holds no more rooms than allowed");
            if (!session.room) continue;
            require(player.connected, "a lost connection leaves its room");
            const auto& seats = session.room->seats;
            const auto mine = std::count_if(seats.begin(), seats.end(), [&](const auto& seat) {
                return seat.number == session.playerNumber;
            });
            // Has to come before the search below: exactly one match means `find_if` cannot return
            // the end, which is then dereferenced.
            require(mine == 1, "a session's room holds exactly one seat of its number");
            const auto seat = std::find_if(seats.begin(), seats.end(), [&](const auto& s) {
                return s.number == session.playerNumber;
            });
            require(seat->active && seat->session == &session,
                    "a session's seat is active and names the session");
        }
        for (const auto& known : rooms_) {
            // A room that is already gone gives null and is skipped; otherwise the lock keeps it
            // alive while its seats are read.
            const std::shared_ptr<server::Room> room = known.lock();
            if (!room) continue;
            require(room->seats.size() <= room->maxPlayers,
                    "a room holds no more seats than its size");
            for (std::size_t i = 0; i < room->seats.size(); ++i) {
                const server::Seat& seat = room->seats[i];
                require(seat.number > 0 && seat.number < room->nextNumber,
                        "a seat's number was handed out by its room");
                for (std::size_t j = i + 1; j < room->seats.size(); ++j)
                    require(room->seats[j].number != seat.number, "seat numbers are unique");
                // An inactive seat counts toward the size and must have a unique number, but it
                // names no connected session to compare with.
                if (!seat.active) continue;
                const Player* player = playerOf(seat.session);
                require(player != nullptr && player->connected,
                        "an active seat names a session that is still connected");
                require(
                    player->session->room == room && player->session->playerNumber == seat.number,
                    "an active seat's session is in the room under the seat's number");
            }
        }
    }

    Script& script_;
    server::Settings settings_;
    server::Log log_;
    server::SessionRegistry registry_;
    server::Lobby lobby_;
    // Holds what the lobby sends; its turns never run, so the sessions' queues only fill.
    server::EventLoop loop_;
    std::vector<Player> players_;
    std::vector<std::weak_ptr<server::Room>> rooms_;  // every room a session was seen in
    const Clock::time_point start_;
    // Initialised from `start_`, so it has to be declared after it.
    Clock::time_point now_ = start_;
};

}  // namespace

// The script views the input without copying it. An empty input gives the smallest limits, one
// room and one player, takes no step and still runs the final checks.
void serverScript(Input input) {
    Script script(input);
    Run run(script);
    run.play();
}

}  // namespace trelline::fuzz

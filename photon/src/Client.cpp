/*
 * Turns the game's requests into wire messages for the room server, and the server's messages into
 * state changes and Listener calls. Requests check the phase and their options, encode a message
 * and hand it to the connection; a true result means the request was accepted, and the outcome
 * comes later through the Listener. service() drives the rest: it polls the connection, decodes
 * what arrived, lets MessageHandler update the shared Impl and then runs the queued calls. No
 * Listener method runs inside a request, so the host has to keep calling service() to hear any
 * result, log lines included.
 */
#include "LoadBalancing-cpp/inc/Client.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "Connection.h"
#include "ValueConversion.h"
#include "trelline/photon/ServerUrl.h"
#include "trelline/wire/Codec.h"

namespace ExitGames::LoadBalancing {

using Common::JString;
using Common::JVector;
namespace wire = trelline::wire;

// A marker compared by value in connect(), not an address: it is replaced by serverUrl() and is
// also what makes the before-connect hook run. Any other text is parsed as a URL itself.
const JString Client::M_NAMESERVER = L"trelline-room-server";

namespace {
JString utf8(const std::string& text) {
    return JString(std::string_view(text));
}

// Both limits count UTF-8 bytes, not characters, and are inclusive. A user name of 43 three-byte
// characters has 129 bytes and is refused; 42 of them, 126 bytes, pass.
constexpr std::size_t kMaxRoomNameBytes = 256;
constexpr std::size_t kMaxIdentityBytes = 128;

// Where the client stands with its server; the room part of the state is kept beside it.
enum class Phase {
    // The normal path runs down this list as far as connected; a lost link or a refusal leads back
    // here from any phase. Joining, being in a room and leaving are not phases: getState() derives
    // them from inRoom and the two pending counters while connected.
    disconnected,
    connecting,
    waitingForRegion,
    joiningRegion,
    connected,
    disconnecting
};
}  // namespace

// All state behind Client, shared by the requests, MessageHandler and onLinkLost. The session
// fields are cleared together by resetSession(); the identity, the settings and the callback queue
// outlive a session.
struct Client::Impl {
    Impl(Listener& l, const JString& id, const JString& version, nByte protocol, bool stats,
         nByte regionMode)
        : listener(l),
          appId(id.UTF8Representation()),
          appVersion(version.UTF8Representation()),
          connectionProtocol(protocol),
          autoLobbyStats(stats),
          regionSelectionMode(regionMode) {}

    // Held by reference and used whenever queued calls are delivered, so the listener has to
    // outlive the last service() call.
    Listener& listener;
    std::string appId;
    std::string appVersion;
    nByte connectionProtocol;
    bool autoLobbyStats;
    nByte regionSelectionMode;
    int debugLevel = Common::DebugLevel::WARNINGS;

    Phase phase = Phase::disconnected;
    std::string userName;
    std::string userId;
    JVector<JString> offeredRegions;
    int playersInRooms = 0;
    int rooms = 0;
    MutableRoom room;
    bool inRoom = false;
    // Counters rather than flags, because a second request can be sent before the first is
    // answered. Each goes up after a successful send and down when a matching result arrives, so a
    // result that finds its counter at 0 is ignored as unexpected.
    int pendingRoomRequests = 0;
    int pendingLeaves = 0;

    // Listener calls waiting for the next service().
    std::deque<std::function<void(Listener&)>> callbacks;

    // The call runs after the caller has returned, so closures must capture their data by value; a
    // reference to a message being handled would dangle by then.
    void later(std::function<void(Listener&)> call) { callbacks.push_back(std::move(call)); }

    // The level is tested when the line is queued, not when it is delivered: lowering debugLevel
    // afterwards does not hold back lines already waiting.
    void log(int level, const JString& text) {
        if (level == Common::DebugLevel::OFF || level > debugLevel) return;
        later([level, text](Listener& l) { l.debugReturn(level, text); });
    }
    void warn(const wchar_t* operation, const JString& why) {
        log(Common::DebugLevel::WARNINGS, JString(L"Client::") + operation + L"(): " + why);
    }

    // Leaves callbacks alone, so calls queued before a disconnect still reach the listener.
    // userName and userId must stay untouched too, since connect() fills them in just before
    // calling this and the greeting needs them.
    void resetSession() {
        phase = Phase::disconnected;
        offeredRegions.removeAllElements();
        playersInRooms = 0;
        rooms = 0;
        leaveRoomLocally();
        pendingRoomRequests = 0;
        pendingLeaves = 0;
    }
    // Assigns a fresh value in place instead of replacing the object, so references handed out by
    // getCurrentlyJoinedRoom() stay valid and simply show an empty room.
    void leaveRoomLocally() {
        room = MutableRoom();
        inRoom = false;
    }

    // Delivers the calls queued so far; calls queued while delivering wait for the next round.
    void dispatchQueued() {
        // The count is fixed up front: with 3 calls waiting and the first one queueing another, 3
        // run and 1 stays. Without this, a listener that logs or requests something in each
        // callback could keep the loop going forever.
        std::size_t n = callbacks.size();
        // The emptiness test matters when a callback calls service() itself: the inner call may
        // drain the queue while n here is still above zero.
        while (n-- > 0 && !callbacks.empty()) {
            // Taken off the queue before it runs, so a nested service() cannot deliver the same
            // call twice and the closure stays alive while the queue changes.
            auto call = std::move(callbacks.front());
            callbacks.pop_front();
            call(listener);
        }
    }
};

// Opens nothing. A protocol or region mode that is not offered is accepted here and refused by
// connect(). The alternative-ports flag has no effect.
Client::Client(Listener& listener, const JString& applicationID, const JString& appVersion,
               nByte connectionProtocol, bool autoLobbyStats, nByte regionSelectionMode,
               bool /*useAlternativePorts*/)
    : impl_(std::make_unique<Impl>(listener, applicationID, appVersion, connectionProtocol,
                                   autoLobbyStats, regionSelectionMode)) {}

Client::~Client() {
    // The connection belongs to the Peer base, which is destroyed after this body, so it can still
    // be used here. Calls still queued are dropped with impl_; the listener hears nothing of the
    // closing.
    connection().abort();
}

// ---- requests --------------------------------------------------------------------------------

namespace {
// False means the connection did not take the message. Callers change phase or counters only after
// true, so a failed send leaves the state as it was.
bool send(detail::Connection& connection, const wire::ClientMessage& message,
          bool droppable = false) {
    return connection.send(wire::encode(message), droppable);
}

// Declared early because connect() reports a refused address through it.
void onLinkLost(Client::Impl& s, int statusCode, const std::string& reason);

std::string insecureRefusal(const trelline::photon::ParsedServerUrl& url) {
    return "cannot connect to " + trelline::photon::formatServerUrl(url) +
           ": refused an unencrypted connection to a host that is not this machine (the greeting "
           "would carry the application id in the clear); use a wss:// address, or allow "
           "unencrypted connections (trelline --insecure)";
}
}  // namespace

// False means nothing was started and only a warning is queued. True means an attempt is under way
// and its result comes as connectReturn, even if the attempt has already failed here.
bool Client::connect(const AuthenticationValues& authenticationValues, const JString& username,
                     const JString& serverAddress, nByte serverType) {
    Impl& s = *impl_;
    if (s.phase != Phase::disconnected) {
        s.warn(L"connect", L"already connected or connecting");
        return false;
    }
    if (s.connectionProtocol != ConnectionProtocol::DEFAULT ||
        s.regionSelectionMode != RegionSelectionMode::DEFAULT ||
        serverType != ServerType::NAME_SERVER) {
        s.warn(L"connect",
               L"only the default protocol, region selection mode and server type exist");
        return false;
    }
    const std::string url = serverAddress == M_NAMESERVER ? trelline::photon::serverUrl()
                                                          : serverAddress.UTF8Representation();
    const auto parsed = trelline::photon::parseServerUrl(url);
    if (!parsed) {
        s.warn(L"connect", JString(L"not a ws:// or wss://host:port URL: ") + utf8(url));
        return false;
    }
    s.userName = username.UTF8Representation();
    s.userId = authenticationValues.getUserID().UTF8Representation();
    if (s.userName.size() > kMaxIdentityBytes || s.userId.size() > kMaxIdentityBytes) {
        s.warn(L"connect", L"user name or user id longer than 128 bytes");
        return false;
    }
    // The phase must be connecting before the checks below: onLinkLost does nothing while
    // disconnected, so the refusal would otherwise never reach the listener.
    s.resetSession();
    s.phase = Phase::connecting;
    // Reported like a server that cannot be reached: connectReturn from the next service().
    if (trelline::photon::needsInsecurePermission(*parsed) &&
        !trelline::photon::insecureConnectionsAllowed()) {
        connection().abort();
        onLinkLost(s, StatusCode::EXCEPTION_ON_CONNECT, insecureRefusal(*parsed));
        return true;
    }
    // Runs before the link is opened, so that a host can first make sure a server is there. It
    // blocks this thread until it returns.
    if (serverAddress == M_NAMESERVER) trelline::photon::runBeforeConnectHook(url);
    connection().open(*parsed);
    return true;
}

void Client::disconnect() {
    Impl& s = *impl_;
    if (s.phase == Phase::disconnecting) return;  // the pending close reports
    // With no link there is no close to wait for, so disconnectReturn is queued right away. This
    // also covers a call while already disconnected: the listener gets its answer either way.
    if (s.phase == Phase::disconnected || !connection().hasLink()) {
        connection().abort();
        s.resetSession();
        s.later([](Listener& l) { l.disconnectReturn(); });
        return;
    }
    // Set before closing, because service() takes a closed event as the end of a disconnect only
    // in this phase.
    s.phase = Phase::disconnecting;
    connection().close();
}

// The name is sent as given, without comparing it to offeredRegions; the server's connect result
// decides. The phase moves on only after a successful send, so a failed call can be repeated.
bool Client::selectRegion(const JString& selectedRegion) {
    Impl& s = *impl_;
    if (s.phase != Phase::waitingForRegion) {
        s.warn(L"selectRegion", L"no region list is waiting for an answer");
        return false;
    }
    if (!send(connection(), wire::SelectRegion{selectedRegion.UTF8Representation()})) {
        s.warn(L"selectRegion", L"the connection is not open");
        return false;
    }
    s.phase = Phase::joiningRegion;
    return true;
}

bool Client::opCreateRoom(const JString& gameID, const RoomOptions& options,
                          const JVector<JString>& expectedUsers) {
    Impl& s = *impl_;
    if (s.phase != Phase::connected) {
        s.warn(L"opCreateRoom", L"not connected");
        return false;
    }
    // Unsupported options are refused rather than silently left out, so the caller never gets a
    // room that differs from the one asked for.
    if (!options.getCustomRoomProperties().isEmpty() ||
        !options.getPropsListedInLobby().isEmpty() || !options.getLobbyName().isEmpty() ||
        options.getLobbyType() != LobbyType::DEFAULT || options.getHasPlugins() ||
        options.getDirectMode() != DirectMode::NONE || !expectedUsers.isEmpty()) {
        s.warn(
            L"opCreateRoom",
            L"room properties, lobbies, plug-ins, direct mode and expected users are not offered");
        return false;
    }
    wire::CreateRoom request;
    request.name = gameID.UTF8Representation();
    if (request.name.size() > kMaxRoomNameBytes) {
        s.warn(L"opCreateRoom", L"room name longer than 256 bytes");
        return false;
    }
    request.maxPlayers = options.getMaxPlayers();
    request.isVisible = options.getIsVisible();
    request.isOpen = options.getIsOpen();
    request.playerTtlMs = options.getPlayerTtl();
    request.emptyRoomTtlMs = options.getEmptyRoomTtl();
    request.suppressRoomEvents = options.getSuppressRoomEvents();
    request.publishUserId = options.getPublishUserID();
    if (!send(connection(), request)) {
        s.warn(L"opCreateRoom", L"the outgoing queue is full");
        return false;
    }
    // Counted only once sent. Counting a failed send would leave getState() at JOINING, as no
    // result would ever bring the number down again.
    ++s.pendingRoomRequests;
    return true;
}

bool Client::opJoinRandomRoom(const Common::Hashtable& customRoomProperties, nByte maxPlayers,
                              nByte matchmakingMode, const JString& lobbyName, nByte lobbyType,
                              const JString& sqlLobbyFilter,
                              const JVector<JString>& expectedUsers) {
    Impl& s = *impl_;
    if (s.phase != Phase::connected) {
        s.warn(L"opJoinRandomRoom", L"not connected");
        return false;
    }
    if (!customRoomProperties.isEmpty() || matchmakingMode != MatchmakingMode::FILL_ROOM ||
        !lobbyName.isEmpty() || lobbyType != LobbyType::DEFAULT || !sqlLobbyFilter.isEmpty() ||
        !expectedUsers.isEmpty()) {
        s.warn(L"opJoinRandomRoom",
               L"required properties, other matchmaking modes, lobbies, filters and expected users "
               L"are not offered");
        return false;
    }
    // maxPlayers is the one criterion that travels to the server; the others were required to be
    // at their defaults above.
    if (!send(connection(), wire::JoinRandomRoom{maxPlayers})) {
        s.warn(L"opJoinRandomRoom", L"the outgoing queue is full");
        return false;
    }
    ++s.pendingRoomRequests;
    return true;
}

// Does not look at inRoom; the request goes out whenever the client is connected. The room is kept
// until a successful result arrives, but pendingLeaves stops raiseEvent at once.
bool Client::opLeaveRoom(bool willComeBack, bool /*sendAuthCookie*/) {
    Impl& s = *impl_;
    if (s.phase != Phase::connected) {
        s.warn(L"opLeaveRoom", L"not connected");
        return false;
    }
    if (!send(connection(), wire::LeaveRoom{willComeBack})) {
        s.warn(L"opLeaveRoom", L"the outgoing queue is full");
        return false;
    }
    ++s.pendingLeaves;
    return true;
}

bool Client::raiseEvent(bool reliable, const Common::Object& content, nByte eventCode,
                        const RaiseEventOptions& options) {
    Impl& s = *impl_;
    if (s.phase != Phase::connected || !s.inRoom || s.pendingLeaves > 0) {
        // Normal around a leave, so only worth a line at INFO.
        s.log(Common::DebugLevel::INFO, L"Client::opRaiseEvent(): not in a room");
        return false;
    }
    if (options.getEventCaching() != EventCache::DO_NOT_CACHE || options.getHasTargetPlayers() ||
        options.getInterestGroup() != 0 || options.getWebFlags() != 0 ||
        options.getCacheSliceIndex() != 0 ||
        (options.getReceiverGroup() != ReceiverGroup::OTHERS &&
         options.getReceiverGroup() != ReceiverGroup::ALL)) {
        s.warn(L"opRaiseEvent",
               L"only receiver groups OTHERS and ALL without caching, targets, interest "
               L"groups or web flags are offered");
        return false;
    }
    wire::RaiseEvent request{eventCode, reliable, options.getChannelID(),
                             options.getReceiverGroup(), detail::toWire(content)};
    // Measured after conversion, so the limit applies to encoded bytes. For content that is not
    // text, get_if gives null and the test is skipped.
    if (const auto* text = std::get_if<std::string>(&request.content);
        text && text->size() > wire::kMaxTextBytes) {
        s.warn(L"opRaiseEvent", L"text content longer than 4096 bytes");
        return false;
    }
    // Only unreliable events are marked droppable, which lets the connection discard them when its
    // queue is backed up.
    if (!send(connection(), request, !reliable)) {
        if (reliable)
            s.warn(L"opRaiseEvent", L"the outgoing queue is full");
        else
            s.log(Common::DebugLevel::INFO,
                  L"Client::opRaiseEvent(): unreliable event dropped, queue backed up");
        return !reliable;  // a dropped unreliable event is within its contract
    }
    return true;
}

// ---- what arrives ----------------------------------------------------------------------------

namespace {

JVector<JString> toJStrings(const std::vector<std::string>& texts) {
    JVector<JString> list;
    for (const auto& t : texts) list.addElement(utf8(t));
    return list;
}

JVector<int> toNumbers(const std::vector<std::int32_t>& numbers) {
    JVector<int> list;
    for (auto n : numbers) list.addElement(n);
    return list;
}

// The link is gone: report it the way the current phase calls for.
void onLinkLost(Client::Impl& s, int statusCode, const std::string& reason) {
    // Copied first because resetSession() overwrites it, and the switch below needs the phase in
    // which the link was lost. The early return keeps one loss from being reported twice.
    const Phase phase = s.phase;
    if (phase == Phase::disconnected) return;
    s.resetSession();
    const JString text = utf8(reason);
    switch (phase) {
        case Phase::disconnecting:
            s.later([](Listener& l) { l.disconnectReturn(); });
            return;
        case Phase::connected:
            s.log(Common::DebugLevel::ERRORS, JString(L"Client: connection lost: ") + text);
            s.later([statusCode](Listener& l) { l.connectionErrorReturn(statusCode); });
            return;
        // Covers the three phases before connected: the pending connect() has not been answered
        // yet, so the loss becomes its connectReturn.
        default:
            s.log(Common::DebugLevel::ERRORS, JString(L"Client: ") + text);
            s.later([statusCode, text](Listener& l) {
                l.connectReturn(statusCode, text, JString(), JString());
            });
            return;
    }
}

// Applies one server message to the client's state and queues the Listener calls it implies.
struct MessageHandler {
    Client::Impl& s;
    detail::Connection& connection;

    void unexpected(const char* what) {
        s.log(Common::DebugLevel::WARNINGS,
              JString(L"Client::service(): ignored an unexpected ") + what);
    }

    void operator()(const wire::Regions& m) {
        if (s.phase != Phase::connecting) return unexpected("region list");
        if (m.regions.empty()) {
            connection.abort();
            onLinkLost(s, StatusCode::PROTOCOL_ERROR, "the server offered no region");
            return;
        }
        s.phase = Phase::waitingForRegion;
        s.offeredRegions = toJStrings(m.regions);
        s.later([regions = s.offeredRegions, servers = toJStrings(m.servers)](Listener& l) {
            l.onAvailableRegions(regions, servers);
        });
    }

    void operator()(const wire::ConnectResult& m) {
        // A refusal may come straight after the greeting or after the region choice, so both
        // phases are let through. Success counts only after a region was chosen, which is tested
        // further down.
        if (s.phase != Phase::connecting && s.phase != Phase::joiningRegion)
            return unexpected("connect result");
        const JString text = utf8(m.errorText);
        if (m.errorCode != ErrorCode::OK) {
            connection.abort();
            s.resetSession();
            s.log(Common::DebugLevel::ERRORS, JString(L"Client: connect refused: ") + text);
            s.later([code = m.errorCode, text](Listener& l) {
                l.connectReturn(code, text, JString(), JString());
            });
            return;
        }
        if (s.phase != Phase::joiningRegion)
            return unexpected("connect result before a region was chosen");
        s.phase = Phase::connected;
        s.later([region = utf8(m.region), cluster = utf8(m.cluster)](Listener& l) {
            l.connectReturn(ErrorCode::OK, JString(), region, cluster);
        });
    }

    void operator()(const wire::Stats& m) {
        if (s.phase != Phase::connected) return unexpected("statistics message");
        // Stored even when autoLobbyStats is off, since the count queries read these fields; the
        // flag only controls the callback.
        s.playersInRooms = m.playersInRooms;
        s.rooms = m.rooms;
        if (!s.autoLobbyStats) return;
        JVector<LobbyStatsResponse> stats;
        stats.addElement(
            LobbyStatsResponse(JString(), LobbyType::DEFAULT, m.playersInRooms, m.rooms));
        s.later([stats](Listener& l) { l.onLobbyStatsUpdate(stats); });
    }

    void operator()(const wire::RoomResult& m) {
        if (s.phase != Phase::connected || s.pendingRoomRequests == 0)
            return unexpected("room result");
        --s.pendingRoomRequests;
        const bool ok = m.errorCode == ErrorCode::OK;
        if (ok) {
            s.room = MutableRoom(utf8(m.roomName), m.maxPlayers, m.localPlayerNr);
            s.inRoom = true;
        }
        // A failed request reports player number -1 and leaves room and inRoom as they were.
        // Creating and joining share one counter, so the message's request field picks the
        // callback.
        const int nr = ok ? m.localPlayerNr : -1;
        const JString text = utf8(m.errorText);
        if (m.request == wire::CreateRoom::kType) {
            s.later([nr, code = m.errorCode, text](Listener& l) {
                l.createRoomReturn(nr, Common::Hashtable(), Common::Hashtable(), code, text);
            });
        } else {
            s.later([nr, code = m.errorCode, text](Listener& l) {
                l.joinRandomRoomReturn(nr, Common::Hashtable(), Common::Hashtable(), code, text);
            });
        }
    }

    void operator()(const wire::JoinEvent& m) {
        if (!s.inRoom) return unexpected("join event");
        // The message carries the whole list of players, which replaces the old one rather than
        // adding to it.
        auto numbers = toNumbers(m.playerNrs);
        s.room.setPlayerNumbers(numbers);
        Player player(m.playerNr, utf8(m.userName), utf8(m.userId));
        s.later([nr = m.playerNr, numbers, player](Listener& l) {
            l.joinRoomEventAction(nr, numbers, player);
        });
    }

    void operator()(const wire::LeaveEvent& m) {
        if (!s.inRoom) return unexpected("leave event");
        JVector<int> remaining;
        // Players who merely became inactive are removed too, which keeps the list to active ones:
        // with 1, 2, 3 in the room and 2 leaving, 1 and 3 remain.
        for (int nr : s.room.getPlayerNumbers())
            if (nr != m.playerNr) remaining.addElement(nr);
        s.room.setPlayerNumbers(remaining);
        s.later([nr = m.playerNr, inactive = m.isInactive](Listener& l) {
            l.leaveRoomEventAction(nr, inactive);
        });
    }

    void operator()(const wire::CustomEvent& m) {
        if (!s.inRoom) return unexpected("custom event");
        s.later([nr = m.senderNr, code = m.code, content = detail::fromWire(m.content)](
                    Listener& l) { l.customEventAction(nr, code, content); });
    }

    void operator()(const wire::LeaveResult& m) {
        if (s.phase != Phase::connected || s.pendingLeaves == 0) return unexpected("leave result");
        --s.pendingLeaves;
        // A refused leave keeps the room, and events can be raised again once no other leave is
        // pending.
        if (m.errorCode == ErrorCode::OK) s.leaveRoomLocally();
        s.later([code = m.errorCode, text = utf8(m.errorText)](Listener& l) {
            l.leaveRoomReturn(code, text);
        });
    }

    // Accepted in every phase and changes no state; whatever the error does to the connection has
    // to arrive separately.
    void operator()(const wire::ServerError& m) {
        s.log(Common::DebugLevel::ERRORS,
              JString(L"Client: server error ") + m.errorCode + L": " + utf8(m.errorText));
        s.later([code = m.errorCode](Listener& l) { l.serverErrorReturn(code); });
    }
};

}  // namespace

void Client::service(bool dispatchIncomingCommands) {
    Impl& s = *impl_;
    connection().poll();
    // With false only the network work is done: events stay in the connection and queued calls
    // stay in callbacks until a later call with true.
    if (!dispatchIncomingCommands) return;
    s.dispatchQueued();
    detail::TransportEvent event;
    while (connection().takeEvent(event)) {
        switch (event.kind) {
            case detail::TransportEvent::Kind::opened:
                // Skipped when the phase has changed since the link was requested, for instance
                // after disconnect(), so no greeting goes out on a link being closed.
                if (s.phase == Phase::connecting)
                    send(connection(), wire::Hello{wire::kProtocolVersion, s.appId, s.appVersion,
                                                   s.userName, s.userId});
                break;
            case detail::TransportEvent::Kind::received: {
                auto decoded = wire::decodeServerMessage(event.bytes);
                if (auto* error = std::get_if<wire::DecodeError>(&decoded)) {
                    // A content this side cannot read costs that event, not the connection.
                    if (error->eventContentOnly) {
                        s.warn(L"service", JString(L"dropped an event from the server: ") +
                                               utf8(error->reason));
                        break;
                    }
                    connection().abort();
                    onLinkLost(s, StatusCode::PROTOCOL_ERROR,
                               "undecodable message from the server: " + error->reason);
                    break;
                }
                std::visit(MessageHandler{s, connection()}, std::get<wire::ServerMessage>(decoded));
                break;
            }
            case detail::TransportEvent::Kind::failed:
                onLinkLost(s, event.statusCode, event.reason);
                break;
            case detail::TransportEvent::Kind::closed:
                // The status and reason are placeholders: the disconnecting branch of onLinkLost
                // reads neither.
                if (s.phase == Phase::disconnecting) onLinkLost(s, 0, {});
                break;
        }
        // Delivering after each event lets a callback see the state as that event left it.
        // Handling all events first would, for example, show a player list that already includes
        // later joins.
        s.dispatchQueued();
    }
    // Gives one more round to calls that callbacks queued during the last delivery; whatever this
    // round queues waits for the next service().
    s.dispatchQueued();
}

// ---- queries ---------------------------------------------------------------------------------

void Client::setDebugOutputLevel(int debugLevel) {
    impl_->debugLevel = debugLevel;
}
int Client::getDebugOutputLevel() const {
    return impl_->debugLevel;
}

int Client::getState() const {
    const Impl& s = *impl_;
    switch (s.phase) {
        case Phase::disconnected:
            return PeerStates::DISCONNECTED;
        case Phase::connecting:
            return PeerStates::CONNECTING;
        case Phase::waitingForRegion:
            return PeerStates::WAITING_FOR_REGION;
        case Phase::joiningRegion:
            return PeerStates::JOINING_REGION;
        case Phase::disconnecting:
            return PeerStates::DISCONNECTING;
        case Phase::connected:
            break;
    }
    // The order sets the priority: with a leave and a room request both pending the state is
    // LEAVING, and a request pending while inside a room shows as JOINING.
    if (s.pendingLeaves > 0) return PeerStates::LEAVING;
    if (s.pendingRoomRequests > 0) return PeerStates::JOINING;
    return s.inRoom ? PeerStates::JOINED : PeerStates::CONNECTED;
}

int Client::getCountPlayersIngame() const {
    return impl_->playersInRooms;
}
int Client::getCountGamesRunning() const {
    return impl_->rooms;
}
MutableRoom& Client::getCurrentlyJoinedRoom() {
    return impl_->room;
}
const MutableRoom& Client::getCurrentlyJoinedRoom() const {
    return impl_->room;
}

}  // namespace ExitGames::LoadBalancing

#include "NetworkLogic.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>

#include "NetworkManager.h"
#include "OutputListener.h"
#include "core/Events.h"
#include "engine/director.h"
#include "engine/events.h"
#include "platform/HostBridge.h"

#ifndef TRELLINE_PHOTON_APP_ID
#error "TRELLINE_PHOTON_APP_ID is a build setting (see NetworkLogic.cmake)"
#endif
#ifndef TRELLINE_PHOTON_APP_VERSION
#error "TRELLINE_PHOTON_APP_VERSION is a build setting (see NetworkLogic.cmake)"
#endif

using ExitGames::Common::Base;
using ExitGames::Common::Hashtable;
using ExitGames::Common::JString;
using ExitGames::Common::JVector;
using ExitGames::Common::nByte;
using ExitGames::Common::Object;
using ExitGames::Common::ValueObject;
using ExitGames::LoadBalancing::AuthenticationValues;
using ExitGames::LoadBalancing::Client;
using ExitGames::LoadBalancing::LobbyStatsResponse;
using ExitGames::LoadBalancing::Player;
using ExitGames::LoadBalancing::RaiseEventOptions;
using ExitGames::LoadBalancing::RoomOptions;
namespace DebugLevel = ExitGames::Common::DebugLevel;
namespace LB = ExitGames::LoadBalancing;

namespace {

// The application's identity towards the room service, and the name every player goes by.
const JString appID = TRELLINE_PHOTON_APP_ID;
const JString appVersion = TRELLINE_PHOTON_APP_VERSION;
const JString PLAYER_NAME = L"Android";

// Keep-busy events are numbered across the whole run, never reset (also not between rooms).
std::int64_t dummyEventCounter = 0;

constexpr nByte kEventKeepBusy = 0;
constexpr nByte kEventMove = 1;
constexpr nByte kRoomSize = 2;
// An inactive player keeps the seat practically for ever; an empty room lives on for 10 s.
constexpr int kPlayerTtlMs = 0x3fffffff;
constexpr int kEmptyRoomTtlMs = 10000;
constexpr int kLastCell = 8;

constexpr const wchar_t* kSourceFile = L"src/NetworkLogic";

const char* const stateNames[] = {
    "Welcome!",
    "connecting to server",
    "connected successfully!",
    "joining lobby",
    "joined the lobby! waiting for other player",
    "leaving the lobby",
    "left the lobby!",
    "oops! can't contact server",
    "disconnected! trying to reconnect..",
};

// Both events travel on channel 0, uncached, to the other players of the room.
RaiseEventOptions eventOptions() {
    return RaiseEventOptions(0, LB::EventCache::DO_NOT_CACHE, nullptr, 0, LB::ReceiverGroup::OTHERS,
                             0, 0, 0);
}

// Named events reach the screens through the engine's dispatcher; without a director (a program
// that drives the network with no engine) there is nobody to tell.
void postEvent(const char* name, void* userData = nullptr) {
    if (!engine::Director::exists()) {
        return;
    }
    engine::CustomEvent event(name, userData);
    engine::Director::getInstance()->getEventDispatcher().dispatchEvent(event);
}

// std::int64_t, not long: long is 32 bits on wasm, too short for milliseconds since 1970.
std::int64_t millisecondsSinceEpoch() {
    using namespace std::chrono;
    return static_cast<std::int64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The process-wide generator of the computer opponent is seeded from the clock once, when the
// online client is built.
bool seedRandomGenerator() {
    // Any part of the clock seeds as well: where long is 32 bits the seed keeps the low ones.
    srand48(static_cast<long>(millisecondsSinceEpoch()));
    return true;
}

// A peer's text as a log line shows it: its first `count` characters, with everything outside
// printable ASCII escaped, so that the peer can neither write lines of its own into the log nor
// fill it.
std::wstring escapedPrefix(std::wstring_view text, std::size_t count) {
    std::wstring shown;
    for (const wchar_t c : text.substr(0, count)) {
        if (c == L'\\' || c == L'"') {
            shown += L'\\';
            shown += c;
        } else if (c >= 0x20 && c < 0x7f) {
            shown += c;
        } else if (c == L'\n') {
            shown += L"\\n";
        } else {
            wchar_t escaped[16];
            std::swprintf(escaped, std::size(escaped), L"\\u{%x}", static_cast<unsigned int>(c));
            shown += escaped;
        }
    }
    return shown;
}

// A number in the shortest form that reads back as the same value. Floating-point values go
// through printf and strtod with more digits until they read back the same, rather than
// std::to_chars: the browser build's standard library (emscripten's libc++) has no to_chars for
// them. The program never changes the C locale, so the decimal point is '.'.
template <typename T>
std::wstring shortestDigits(T value) {
    char digits[32];
    if constexpr (std::is_floating_point_v<T>) {
        const double wide = static_cast<double>(value);
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(digits, sizeof digits, "%.*g", precision, wide);
            if (static_cast<T>(std::strtod(digits, nullptr)) == value) break;
        }
        return std::wstring(digits, digits + std::strlen(digits));
    } else {
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        return std::wstring(std::begin(digits), end);
    }
}

constexpr std::size_t kShownCharacters = 24;
constexpr std::size_t kShownRoomNameCharacters = 64;

// A value from a peer as a log line shows it: its type and a short escaped form. Texts show their
// length and their first characters.
std::wstring describeForLog(const Object& value) {
    return std::visit(
        [](const auto& v) -> std::wstring {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return L"null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? L"bool true" : L"bool false";
            } else if constexpr (std::is_same_v<T, JString>) {
                const std::wstring_view text(v.cstr(), v.length());
                std::wstring shown = L"text of " + std::to_wstring(text.size()) +
                                     L" characters \"" + escapedPrefix(text, kShownCharacters);
                shown += text.size() > kShownCharacters ? L"\"..." : L"\"";
                return shown;
            } else {
                const wchar_t* type = std::is_same_v<T, float>          ? L"float "
                                      : std::is_same_v<T, double>       ? L"double "
                                      : std::is_same_v<T, std::int64_t> ? L"long "
                                      : std::is_same_v<T, std::int32_t> ? L"int "
                                      : std::is_same_v<T, std::int16_t> ? L"short "
                                                                        : L"byte ";
                return type + shortestDigits(v);
            }
        },
        value.storage());
}

}  // namespace

// A log entry through the logger, naming this file, the operation and the line.
#define NETWORK_LOG(level, function, ...) \
    logger.log(level, kSourceFile, function, __LINE__, __VA_ARGS__)

std::string getStateName(State state) {
    const auto index = static_cast<unsigned int>(state);
    if (index >= std::size(stateNames)) {
        return {};
    }
    return stateNames[index];
}

JString& NetworkLogicListener::toString(JString& retStr, bool /*withTypes*/) const {
    return retStr;
}

NetworkLogic::NetworkLogic(OutputListener* listener)
    : client(*this, appID, appVersion, LB::ConnectionProtocol::DEFAULT, true,
             LB::RegionSelectionMode::DEFAULT, false),
      logger(DebugLevel::WARNINGS),
      outputListener(listener) {
    [[maybe_unused]] static const bool seeded = seedRandomGenerator();
    stateAccessor.setState(INITIALIZED);
    client.setDebugOutputLevel(DebugLevel::WARNINGS);
    logger.setListener(*this);
    logger.setDebugOutputLevel(DebugLevel::WARNINGS);
    Base::setListener(this);
    Base::setDebugOutputLevel(DebugLevel::WARNINGS);
}

NetworkLogic::~NetworkLogic() {
    if (Base::getListener() == this) {
        Base::setListener(nullptr);
    }
}

void NetworkLogic::connect(const AuthenticationValues& authenticationValues) {
    writeLine(L"connecting to Photon");
    client.connect(authenticationValues, PLAYER_NAME, Client::M_NAMESERVER,
                   LB::ServerType::NAME_SERVER);
    stateAccessor.setState(CONNECTING);
}

void NetworkLogic::disconnect() {
    client.disconnect();
}

void NetworkLogic::run() {
    switch (stateAccessor.getState()) {
        case INITIALIZED:
            connect(AuthenticationValues());
            break;
        case JOINED:
            sendEvent();
            break;
        case LEFT:
            stateAccessor.setState(CONNECTED);
            break;
        default:
            break;
    }
    client.service(true);
}

void NetworkLogic::opCreateRoom() {
    JString name;
    name += getTimeUnix();
    const RoomOptions options(true, true, kRoomSize, Hashtable(), JVector<JString>(), JString(),
                              LB::LobbyType::DEFAULT, kPlayerTtlMs, kEmptyRoomTtlMs, false, nullptr,
                              false, LB::DirectMode::NONE);
    client.opCreateRoom(name, options, JVector<JString>());
    stateAccessor.setState(JOINING);
    writeLine(L"creating room " + name + L"...");
}

void NetworkLogic::opJoinRandomRoom() {
    client.opJoinRandomRoom(Hashtable(), kRoomSize, LB::MatchmakingMode::FILL_ROOM, JString(),
                            LB::LobbyType::DEFAULT, JString(), JVector<JString>());
}

void NetworkLogic::LeaveRoom() {
    client.opLeaveRoom(false, false);
}

void NetworkLogic::sendEvent() {
    ++dummyEventCounter;
    client.opRaiseEvent(false, dummyEventCounter, kEventKeepBusy, eventOptions());
    JString text = L"s";
    text += dummyEventCounter;
    text += L" ";
    outputListener->write(text);
}

// A lost move would leave the two boards different for the rest of the game, so moves travel
// reliably; only the keep-busy counter may be dropped.
void NetworkLogic::sendUpdateEvent(int value) {
    client.opRaiseEvent(true, value, kEventMove, eventOptions());
}

State NetworkLogic::getState() const {
    return stateAccessor.getState();
}

int NetworkLogic::getPlayersInRooms() {
    return client.getCountPlayersIngame();
}

void NetworkLogic::writeLine(const JString& line) {
    outputListener->writeLine(line);
}

// --- the client's reports --------------------------------------------------------------------

void NetworkLogic::debugReturn(int debugLevel, const JString& string) {
    outputListener->debugReturn(debugLevel, string);
}

void NetworkLogic::connectionErrorReturn(int errorCode) {
    NETWORK_LOG(DebugLevel::ERRORS, L"connectionErrorReturn", L"code: %d", errorCode);
    writeLine(JString(L"received connection error ") + errorCode);
    // A cancel asked for on the lost connection must not take back a room of the next one.
    cancelJoinRequested = false;
    stateAccessor.setState(DISCONNECTED);
}

void NetworkLogic::clientErrorReturn(int errorCode) {
    NETWORK_LOG(DebugLevel::ERRORS, L"clientErrorReturn", L"code: %d", errorCode);
    writeLine(JString(L"received error ") + errorCode + L" from client");
}

void NetworkLogic::warningReturn(int warningCode) {
    NETWORK_LOG(DebugLevel::WARNINGS, L"warningReturn", L"code: %d", warningCode);
    writeLine(JString(L"received warning ") + warningCode + L" from client");
}

void NetworkLogic::serverErrorReturn(int errorCode) {
    NETWORK_LOG(DebugLevel::ERRORS, L"serverErrorReturn", L"code: %d", errorCode);
    writeLine(JString(L"received error ") + errorCode + L" from server");
}

void NetworkLogic::joinRoomEventAction(int /*playerNr*/, const JVector<int>& playernrs,
                                       const Player& /*player*/) {
    int playersInRoom = static_cast<int>(playernrs.getSize());
    postEvent(core::Events::EVENT_ON_JOINED_ROOM, &playersInRoom);
}

void NetworkLogic::leaveRoomEventAction(int /*playerNr*/, bool /*isInactive*/) {
    postEvent(core::Events::EVENT_ROOM_LEFT);
}

void NetworkLogic::customEventAction(int playerNr, nByte eventCode, const Object& eventContent) {
    if (eventCode != kEventMove) {
        return;
    }
    // The game screen trusts a move to be a cell index; anything else from the wire is refused
    // here rather than played.
    const ValueObject<int> move(eventContent);
    const int* cell = move.getDataAddress();
    if (cell == nullptr || *cell < 0 || *cell > kLastCell) {
        NETWORK_LOG(DebugLevel::WARNINGS, L"customEventAction",
                    L"ignoring a move from player %d that is not a cell index 0..8: %ls", playerNr,
                    describeForLog(eventContent).c_str());
        return;
    }
    updateGame(*cell);
}

void NetworkLogic::connectReturn(int errorCode, const JString& errorString,
                                 const JString& /*region*/, const JString& cluster) {
    NETWORK_LOG(DebugLevel::INFO, L"connectReturn", L"connected to cluster %ls", cluster.cstr());
    if (errorCode != 0) {
        NETWORK_LOG(DebugLevel::ERRORS, L"connectReturn", L"%ls", errorString.cstr());
        stateAccessor.setState(DISCONNECTING);
        return;
    }
    writeLine(L"connected to cluster " + cluster);
    stateAccessor.setState(CONNECTED);
    postEvent(core::Events::EVENT_ON_CONNECTED);
}

void NetworkLogic::disconnectReturn() {
    NETWORK_LOG(DebugLevel::INFO, L"disconnectReturn", L"");
    writeLine(L"disconnected");
    cancelJoinRequested = false;
    stateAccessor.setState(DISCONNECTED);
    postEvent(core::Events::EVENT_ON_DISCONNECTED);
    if (shouldReconnect) {
        NetworkManager::getInstance()->connect();
        shouldReconnect = false;
    }
}

void NetworkLogic::roomRequestReturn(const wchar_t* function, const wchar_t* operation,
                                     const wchar_t* successText, int localPlayerNr, int errorCode,
                                     const JString& errorString) {
    if (cancelJoinRequested) {
        client.opLeaveRoom(false, false);
        return;
    }
    NETWORK_LOG(DebugLevel::INFO, function, L"");
    if (errorCode != 0) {
        NETWORK_LOG(DebugLevel::ERRORS, function, L"%ls", errorString.cstr());
        writeLine(JString(operation) + L" failed: " + errorString);
        stateAccessor.setState(CONNECTED);
        return;
    }
    NETWORK_LOG(DebugLevel::INFO, function, L"localPlayerNr: %d", localPlayerNr);
    // The name of a joined room is its creator's choice.
    const std::wstring room = client.getCurrentlyJoinedRoom().getName().wstring();
    writeLine(L"... room " + escapedPrefix(room, kShownRoomNameCharacters) +
              (room.size() > kShownRoomNameCharacters ? L"..." : L"") + successText);
    writeLine(L"regularly sending dummy events now");
    stateAccessor.setState(JOINED);
}

void NetworkLogic::createRoomReturn(int localPlayerNr, const Hashtable& /*roomProperties*/,
                                    const Hashtable& /*playerProperties*/, int errorCode,
                                    const JString& errorString) {
    roomRequestReturn(L"createRoomReturn", L"opCreateRoom()", L" has been created", localPlayerNr,
                      errorCode, errorString);
}

void NetworkLogic::joinRandomRoomReturn(int localPlayerNr, const Hashtable& /*roomProperties*/,
                                        const Hashtable& /*playerProperties*/, int errorCode,
                                        const JString& errorString) {
    roomRequestReturn(L"joinRandomRoomReturn", L"opJoinRandomRoom()",
                      L" has been successfully joined", localPlayerNr, errorCode, errorString);
}

void NetworkLogic::leaveRoomReturn(int errorCode, const JString& /*errorString*/) {
    cancelJoinRequested = false;
    stateAccessor.setState(errorCode != 0 ? DISCONNECTING : LEFT);
}

void NetworkLogic::joinLobbyReturn() {
    NETWORK_LOG(DebugLevel::INFO, L"joinLobbyReturn", L"");
    writeLine(L"joined lobby");
}

void NetworkLogic::leaveLobbyReturn() {
    NETWORK_LOG(DebugLevel::INFO, L"leaveLobbyReturn", L"");
    writeLine(L"left lobby");
}

void NetworkLogic::onLobbyStatsResponse(const JVector<LobbyStatsResponse>& lobbyStats) {
    const JString text = lobbyStats.toString();
    NETWORK_LOG(DebugLevel::INFO, L"onLobbyStatsResponse", L"%ls", text.cstr());
    writeLine(L"LobbyStats: " + text);
}

void NetworkLogic::onLobbyStatsUpdate(const JVector<LobbyStatsResponse>& lobbyStats) {
    const JString text = lobbyStats.toString();
    NETWORK_LOG(DebugLevel::INFO, L"onLobbyStatsUpdate", L"%ls", text.cstr());
    writeLine(L"LobbyStats: " + text);
}

void NetworkLogic::onAvailableRegions(const JVector<JString>& availableRegions,
                                      const JVector<JString>& availableRegionServers) {
    const JString regions = availableRegions.toString();
    const JString servers = availableRegionServers.toString();
    NETWORK_LOG(DebugLevel::INFO, L"onAvailableRegions", L"%ls / %ls", regions.cstr(),
                servers.cstr());
    writeLine(L"onAvailableRegions: " + regions + L" / " + servers);
    // With no region to choose the connection cannot go on: it ends as a failed connect, which
    // the main menu retries, instead of asking for a region that does not exist.
    if (availableRegions.isEmpty()) {
        NETWORK_LOG(DebugLevel::ERRORS, L"onAvailableRegions",
                    L"the server offered no region; giving up this connection");
        client.disconnect();
        stateAccessor.setState(DISCONNECTING);
        return;
    }
    writeLine(L"selecting region: " + availableRegions[0]);
    client.selectRegion(availableRegions[0]);
}

#pragma once

#include <memory>

#include "Common-cpp/inc/Common.h"
#include "LoadBalancing-cpp/inc/AuthenticationValues.h"
#include "LoadBalancing-cpp/inc/Constants.h"
#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "LoadBalancing-cpp/inc/Listener.h"
#include "LoadBalancing-cpp/inc/LobbyStatsResponse.h"
#include "LoadBalancing-cpp/inc/MutableRoom.h"
#include "LoadBalancing-cpp/inc/Peer.h"
#include "LoadBalancing-cpp/inc/PeerStates.h"
#include "LoadBalancing-cpp/inc/Player.h"
#include "LoadBalancing-cpp/inc/RaiseEventOptions.h"
#include "LoadBalancing-cpp/inc/RoomOptions.h"

namespace ExitGames::LoadBalancing {

// A connection to the room server with its matchmaking state. Nothing here blocks: operations
// queue requests and return at once; name resolution, connecting and all traffic proceed inside
// service(), which also makes every Listener call. Call service() often (once per frame).
//
// Every operation returning bool returns true when the request was sent; then exactly one result
// callback follows in a later service(). false means nothing was sent and no result follows; the
// reason goes to debugReturn at level WARNINGS.
//
// One Client is used from one thread. The Listener must outlive the Client.
class Client : public Peer {
  public:
    // The server address that stands for "the configured room server": the URL set with
    // trelline::photon::setServerUrl, else $TRELLINE_SERVER_URL, else ws://127.0.0.1:9090.
    static const Common::JString M_NAMESERVER;

    // applicationID and appVersion are presented to the server on connect: a server configured
    // with another application id refuses the connection, and clients of different versions never
    // meet. connectionProtocol, regionSelectionMode: only DEFAULT exists (connect refuses others).
    // autoLobbyStats: report onLobbyStatsUpdate after connecting and whenever the count changes.
    // useAlternativePorts has no meaning for this transport and is ignored.
    Client(Listener& listener, const Common::JString& applicationID,
           const Common::JString& appVersion,
           nByte connectionProtocol = ConnectionProtocol::DEFAULT, bool autoLobbyStats = false,
           nByte regionSelectionMode = RegionSelectionMode::DEFAULT,
           bool useAlternativePorts = false);
    ~Client() override;

    // Starts connecting: onAvailableRegions, then (after selectRegion) connectReturn.
    // serverAddress is M_NAMESERVER or a URL "ws://host:port[/path]" or "wss://host:port[/path]".
    // Refused (false) while not DISCONNECTED, for an address that is not such a URL or an unknown
    // server type. wss:// is TLS: a certificate that fails the system's trust store or does not
    // name the host is a connectReturn error with the reason. Plain ws:// to a host that is not
    // this machine's loopback is a connectReturn error too, unless
    // trelline::photon::setInsecureConnectionsAllowed(true) was called.
    bool connect(const AuthenticationValues& authenticationValues = AuthenticationValues(),
                 const Common::JString& username = Common::JString(),
                 const Common::JString& serverAddress = M_NAMESERVER,
                 nByte serverType = ServerType::NAME_SERVER);
    // Closes the connection (or stops connecting) and reports disconnectReturn; leaving the
    // room is part of it (the other players see the local player leave, inactive when the
    // room keeps seats). Called while disconnected, it reports disconnectReturn all the same.
    void disconnect();

    // Sends what is queued, takes what arrived and makes the Listener calls, all on this thread.
    // With dispatchIncomingCommands false it only moves bytes; what arrived waits for a call
    // with true.
    void service(bool dispatchIncomingCommands = true);

    // Answers onAvailableRegions with one of the regions offered. Refused outside that step.
    bool selectRegion(const Common::JString& selectedRegion);

    // Creates a room named gameID (empty: the server picks a unique name) and enters it as
    // player 1: createRoomReturn, then joinRoomEventAction for the local player. Refused when not
    // connected or when options or expectedUsers ask for what this layer does not offer (custom
    // or lobby-listed properties, a named lobby, a lobby type, plug-ins, direct mode, expected
    // users). A room request while in a room is answered by the server with
    // OPERATION_NOT_ALLOWED_IN_CURRENT_STATE.
    bool opCreateRoom(
        const Common::JString& gameID, const RoomOptions& options = RoomOptions(),
        const Common::JVector<Common::JString>& expectedUsers = Common::JVector<Common::JString>());
    // Enters the oldest open, visible room of this application version and region that has a
    // free seat, at least one active player and (maxPlayers > 0) exactly maxPlayers seats:
    // joinRandomRoomReturn (NO_MATCH_FOUND when there is none), then joinRoomEventAction. Refused
    // like opCreateRoom for required properties, a non-default matchmaking mode, lobby, lobby
    // type, SQL filter or expected users.
    bool opJoinRandomRoom(
        const Common::Hashtable& customRoomProperties = Common::Hashtable(), nByte maxPlayers = 0,
        nByte matchmakingMode = MatchmakingMode::FILL_ROOM,
        const Common::JString& lobbyName = Common::JString(), nByte lobbyType = LobbyType::DEFAULT,
        const Common::JString& sqlLobbyFilter = Common::JString(),
        const Common::JVector<Common::JString>& expectedUsers = Common::JVector<Common::JString>());
    // Leaves the room (a pending room request is answered first): leaveRoomReturn. willComeBack
    // keeps the seat for the room's player time-to-live and shows the others an inactive leave.
    // This server keeps no authentication cookie, so sendAuthCookie has no effect. Refused only
    // when not connected.
    bool opLeaveRoom(bool willComeBack = false, bool sendAuthCookie = false);

    // The client's own log output (to Listener::debugReturn, inside service()).
    void setDebugOutputLevel(int debugLevel);
    [[nodiscard]] int getDebugOutputLevel() const;

    // A PeerStates value.
    [[nodiscard]] int getState() const;
    // Active players inside rooms of this application version and region, as last reported by the
    // server (it reports after connecting and whenever the number changes); 0 before that.
    [[nodiscard]] int getCountPlayersIngame() const;
    // Rooms of this application version and region, as last reported.
    [[nodiscard]] int getCountGamesRunning() const;
    // The room the client is in; all fields empty outside a room.
    [[nodiscard]] MutableRoom& getCurrentlyJoinedRoom();
    [[nodiscard]] const MutableRoom& getCurrentlyJoinedRoom() const;

    struct Impl;  // the implementation's own state; not for use outside it

  private:
    bool raiseEvent(bool reliable, const Common::Object& content, nByte eventCode,
                    const RaiseEventOptions& options) override;

    std::unique_ptr<Impl> impl_;
};

}  // namespace ExitGames::LoadBalancing

#pragma once

#include "Common-cpp/inc/BaseListener.h"
#include "Common-cpp/inc/Hashtable.h"
#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/JVector.h"
#include "Common-cpp/inc/Object.h"
#include "Common-cpp/inc/Types.h"
#include "LoadBalancing-cpp/inc/LobbyStatsResponse.h"
#include "LoadBalancing-cpp/inc/Player.h"

namespace ExitGames::LoadBalancing {

// What a Client reports. Every call happens inside Client::service(), on the thread that called
// it, never from another thread and never from inside another Client operation. References passed
// in are valid only for the duration of the call. A callback may call the Client's operations
// (for example selectRegion from onAvailableRegions or opLeaveRoom from createRoomReturn);
// it must not destroy the Client.
class Listener : public virtual Common::BaseListener {
  public:
    ~Listener() override = default;

    // The client's own log output at or below its debug output level (inherited from
    // BaseListener): void debugReturn(int debugLevel, const Common::JString& string).

    // An established connection was lost without disconnect() being asked for (errorCode is a
    // StatusCode). The client is disconnected and out of any room; no disconnectReturn follows.
    virtual void connectionErrorReturn(int errorCode) = 0;
    // A request could not be sent (errorCode is a StatusCode or ErrorCode).
    virtual void clientErrorReturn(int errorCode) = 0;
    // Something the client coped with but the caller may want to know (errorCode as above).
    virtual void warningReturn(int warningCode) = 0;
    // The server refused a message that is not a room request (errorCode is an ErrorCode).
    virtual void serverErrorReturn(int errorCode) = 0;

    // A player entered the local player's room; the local player's own entry is reported too,
    // right after its room result. playernrs lists the numbers of the room's active players.
    virtual void joinRoomEventAction(int playerNr, const Common::JVector<int>& playernrs,
                                     const Player& player) = 0;
    // Another player left the room: for good (isInactive false) or for now, keeping the seat
    // until the room's player time-to-live runs out (isInactive true). When an inactive seat
    // expires the same player is reported again with isInactive false.
    virtual void leaveRoomEventAction(int playerNr, bool isInactive) = 0;
    // A custom event raised by another player (or by the local one, for receiver group ALL).
    virtual void customEventAction(int playerNr, Common::nByte eventCode,
                                   const Common::Object& eventContent) = 0;

    // The end of connect(): errorCode 0 with the chosen region and the server's cluster name, or
    // an ErrorCode / StatusCode with a readable errorString (then the client is disconnected and
    // no disconnectReturn follows).
    virtual void connectReturn(int errorCode, const Common::JString& errorString,
                               const Common::JString& region, const Common::JString& cluster) = 0;
    // disconnect() has completed (also when there was nothing to disconnect).
    virtual void disconnectReturn() = 0;
    // Results of opCreateRoom and opJoinRandomRoom. On success localPlayerNr is the local
    // player's number (1 for a room's creator) and the property tables are empty; on failure
    // errorCode is an ErrorCode (GAME_ID_ALREADY_EXISTS, NO_MATCH_FOUND, ...) and
    // localPlayerNr is -1.
    virtual void createRoomReturn(int localPlayerNr, const Common::Hashtable& roomProperties,
                                  const Common::Hashtable& playerProperties, int errorCode,
                                  const Common::JString& errorString) = 0;
    virtual void joinRandomRoomReturn(int localPlayerNr, const Common::Hashtable& roomProperties,
                                      const Common::Hashtable& playerProperties, int errorCode,
                                      const Common::JString& errorString) = 0;
    // Result of opLeaveRoom. Leaving succeeds also when the client was in no room.
    virtual void leaveRoomReturn(int errorCode, const Common::JString& errorString) = 0;

    // Lobby membership is not a separate step with this server, so these two are never called.
    virtual void joinLobbyReturn() {}
    virtual void leaveLobbyReturn() {}
    // Never called: this layer sends no lobby statistics request.
    virtual void onLobbyStatsResponse(const Common::JVector<LobbyStatsResponse>& /*lobbyStats*/) {}
    // With automatic lobby statistics on: the statistics of the client's lobby, after the connect
    // result and whenever they change.
    virtual void onLobbyStatsUpdate(const Common::JVector<LobbyStatsResponse>& /*lobbyStats*/) {}
    // The server's regions (never empty) and, at the same positions, their addresses. Answer
    // with Client::selectRegion, now or later.
    virtual void onAvailableRegions(
        const Common::JVector<Common::JString>& availableRegions,
        const Common::JVector<Common::JString>& availableRegionServers) = 0;

  protected:
    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
};

}  // namespace ExitGames::LoadBalancing

#pragma once
// The one object through which screens use online play. It owns the single NetworkLogic, makes
// the matchmaking choice between creating a room and joining a waiting player's, and carries the
// flags with which screens hand a found match over. Main thread only.
#include <string>

#include "NetworkLogic.h"

class NetworkManager : public NetworkLogicListener {
  public:
    // The singleton, made on first call and never destroyed.
    static NetworkManager* getInstance();

    ~NetworkManager() override = default;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    using NetworkLogicListener::toString;
    ExitGames::Common::JString& toString(ExitGames::Common::JString& retStr,
                                         bool withTypes = false) const override;
    // Never called: the manager polls the state instead of being told.
    void stateUpdate(State newState) override;

    // The single NetworkLogic, built on first call with the PhotonConsole sink.
    NetworkLogic* getNetworkLogic();

    // Connects with a fresh user id (the millisecond clock); the state becomes CONNECTING.
    void connect();
    // One network pass; each screen on the stage calls it once per frame.
    void update();
    State getState();
    // Joins at random when an odd number of players are in rooms (someone waits alone), else
    // creates a room; the name is not used.
    void joinOrCreateRoom(std::string roomName);
    // Takes back the pending room creation: its result is answered by leaving the room.
    void cancelJoinRoom();
    // Leaves the current room for good and ends the match hand-over.
    void leaveRoom();
    void disconnect();
    // Sends the local move, a cell index 0..8, to the opponent.
    void sendUpdateEvent(int cellIndex);

    // The last joinOrCreateRoom created the room (this side plays X) rather than joining one.
    bool roomCreated = false;
    // A second player is in the room and the main menu is opening the online game.
    bool matchReady = false;
    // The room service is reachable, as last announced by the connection events.
    bool connected = false;

  private:
    NetworkManager() = default;
    static NetworkManager* sharedInstance;
};

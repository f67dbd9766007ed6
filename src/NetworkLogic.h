#pragma once
// The game's side of the room client: it owns the one Client, drives it once per pass, keeps the
// connection and room state, makes and joins two-player rooms, sends moves, and turns the
// client's reports into the game's named events. Everything runs on the engine's main thread.
#include <string>

#include "LoadBalancing-cpp/inc/Client.h"

class OutputListener;

// The connection and room state. Screens compare the numbers, so the values are fixed.
enum State : int {
    INITIALIZED = 0,    // built, never connected
    CONNECTING = 1,     // connect request issued
    CONNECTED = 2,      // connected, no room: ready for matchmaking
    JOINING = 3,        // a room creation is pending (a random join stays CONNECTED)
    JOINED = 4,         // inside a room
    LEAVING = 5,        // never entered; kept for its display text
    LEFT = 6,           // a leave completed; CONNECTED again on the next pass
    DISCONNECTING = 7,  // connect refused or a leave failed
    DISCONNECTED = 8,   // no connection
};

// The display text of a state, as the main menu shows it; empty for a value outside 0..8.
// C linkage with a C++ return type on purpose, which clang warns about.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" std::string getStateName(State state);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Holds the current state; screens poll it.
class StateAccessor {
  public:
    [[nodiscard]] State getState() const { return state_; }
    void setState(State newState) { state_ = newState; }

  private:
    State state_ = INITIALIZED;
};

// An observer of state changes.
class NetworkLogicListener : public ExitGames::Common::ToString {
  public:
    ~NetworkLogicListener() override = default;
    using ExitGames::Common::ToString::toString;
    // Describes nothing: the given text comes back unchanged.
    ExitGames::Common::JString& toString(ExitGames::Common::JString& retStr,
                                         bool withTypes = false) const override;
    virtual void stateUpdate(State newState) = 0;
};

class NetworkLogic : private ExitGames::LoadBalancing::Listener {
  public:
    // `listener` receives the progress lines and the log output; it is not owned and must outlive
    // this object.
    explicit NetworkLogic(OutputListener* listener);
    ~NetworkLogic() override;
    NetworkLogic(const NetworkLogic&) = delete;
    NetworkLogic& operator=(const NetworkLogic&) = delete;

    // Set by the network manager to take back a pending room request: its result, whatever it
    // is, is answered by leaving the room at once. Cleared when a leave completes or the
    // connection ends.
    bool cancelJoinRequested = false;

    // Connects as "Android" to the configured room server; CONNECTING whatever the client says.
    void connect(const ExitGames::LoadBalancing::AuthenticationValues& authenticationValues);
    // Asks the client to disconnect; the state changes when it reports back.
    void disconnect();
    // One network pass: connect when never connected, a keep-busy event while in a room, LEFT
    // becomes CONNECTED; then the client sends, receives and reports.
    void run();
    // Creates a two-player room named by the clock; JOINING until the result arrives.
    void opCreateRoom();
    // Asks to join any open two-player room; the state stays as it is until the result.
    void opJoinRandomRoom();
    // Leaves the current room for good.
    void LeaveRoom();
    // Raises one keep-busy event (code 0) to the other player.
    void sendEvent();
    // Sends the local move (code 1), a cell index 0..8, to the other player.
    void sendUpdateEvent(int value);
    [[nodiscard]] State getState() const;
    // Players inside rooms of this application, as the server last reported.
    int getPlayersInRooms();

  private:
    // --- the client's reports (inside Client::service) ------------------------------------------
    void debugReturn(int debugLevel, const ExitGames::Common::JString& string) override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    void warningReturn(int warningCode) override;
    void serverErrorReturn(int errorCode) override;
    void joinRoomEventAction(int playerNr, const ExitGames::Common::JVector<int>& playernrs,
                             const ExitGames::LoadBalancing::Player& player) override;
    void leaveRoomEventAction(int playerNr, bool isInactive) override;
    void customEventAction(int playerNr, ExitGames::Common::nByte eventCode,
                           const ExitGames::Common::Object& eventContent) override;
    void connectReturn(int errorCode, const ExitGames::Common::JString& errorString,
                       const ExitGames::Common::JString& region,
                       const ExitGames::Common::JString& cluster) override;
    void disconnectReturn() override;
    void createRoomReturn(int localPlayerNr, const ExitGames::Common::Hashtable& roomProperties,
                          const ExitGames::Common::Hashtable& playerProperties, int errorCode,
                          const ExitGames::Common::JString& errorString) override;
    void joinRandomRoomReturn(int localPlayerNr, const ExitGames::Common::Hashtable& roomProperties,
                              const ExitGames::Common::Hashtable& playerProperties, int errorCode,
                              const ExitGames::Common::JString& errorString) override;
    void leaveRoomReturn(int errorCode, const ExitGames::Common::JString& errorString) override;
    void joinLobbyReturn() override;
    void leaveLobbyReturn() override;
    void onLobbyStatsResponse(
        const ExitGames::Common::JVector<ExitGames::LoadBalancing::LobbyStatsResponse>& lobbyStats)
        override;
    void onLobbyStatsUpdate(
        const ExitGames::Common::JVector<ExitGames::LoadBalancing::LobbyStatsResponse>& lobbyStats)
        override;
    void onAvailableRegions(
        const ExitGames::Common::JVector<ExitGames::Common::JString>& availableRegions,
        const ExitGames::Common::JVector<ExitGames::Common::JString>& availableRegionServers)
        override;

    // The shared answer to a create or join-random result; `operation` names it in the lines.
    void roomRequestReturn(const wchar_t* function, const wchar_t* operation,
                           const wchar_t* successText, int localPlayerNr, int errorCode,
                           const ExitGames::Common::JString& errorString);
    void writeLine(const ExitGames::Common::JString& line);

    ExitGames::LoadBalancing::Client client;
    ExitGames::Common::Logger logger;
    StateAccessor stateAccessor;
    OutputListener* outputListener;
};

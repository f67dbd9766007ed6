/*
 * Forwards the screens' online calls to a single NetworkLogic kept in a function-local static,
 * adding only the user id, the create-or-join choice and the match flags. Whichever call comes
 * first builds that object. Requests return at once, and their outcome shows up in the polled
 * state after later update() passes.
 */
#include "NetworkManager.h"

#include "LoadBalancing-cpp/inc/AuthenticationValues.h"
#include "PhotonConsole.h"

NetworkManager* NetworkManager::sharedInstance = nullptr;

namespace {

// Built on first use (thread-safe static initialisation) and destroyed at process exit.
NetworkLogic& theNetworkLogic() {
    // The console is never destroyed, so the listener pointer stays valid even while this object
    // is torn down at process exit.
    static NetworkLogic networkLogic(PhotonConsole::get());
    return networkLogic;
}

}  // namespace

NetworkManager* NetworkManager::getInstance() {
    if (sharedInstance == nullptr) {
        sharedInstance = new NetworkManager();
    }
    return sharedInstance;
}

ExitGames::Common::JString& NetworkManager::toString(ExitGames::Common::JString& retStr,
                                                     bool /*withTypes*/) const {
    theNetworkLogic();
    return retStr;
}

void NetworkManager::stateUpdate(State /*newState*/) {
    theNetworkLogic();
}

NetworkLogic* NetworkManager::getNetworkLogic() {
    return &theNetworkLogic();
}

void NetworkManager::connect() {
    ExitGames::LoadBalancing::AuthenticationValues authenticationValues;
    ExitGames::Common::JString userID;
    userID += getTimeUnix();
    authenticationValues.setUserID(userID);
    getNetworkLogic()->connect(authenticationValues);
}

void NetworkManager::update() {
    getNetworkLogic()->run();
}

State NetworkManager::getState() {
    return getNetworkLogic()->getState();
}

void NetworkManager::joinOrCreateRoom(std::string /*roomName*/) {
    NetworkLogic* logic = getNetworkLogic();
    // Rooms hold two players, so an odd total such as 3 means some room has one waiting; an even
    // total, 0 included, creates a room.
    if (logic->getPlayersInRooms() % 2 == 1) {
        logic->opJoinRandomRoom();
        roomCreated = false;
    } else {
        logic->opCreateRoom();
        roomCreated = true;
    }
}

void NetworkManager::cancelJoinRoom() {
    // Only raises the flag; the logic acts on it when the pending result arrives.
    getNetworkLogic()->cancelJoinRequested = true;
}

void NetworkManager::leaveRoom() {
    getNetworkLogic()->LeaveRoom();
    matchReady = false;
}

void NetworkManager::disconnect() {
    getNetworkLogic()->disconnect();
}

void NetworkManager::sendUpdateEvent(int cellIndex) {
    getNetworkLogic()->sendUpdateEvent(cellIndex);
}

#include "platform/HostBridge.h"

// removeSplashScreen is the host's: HostSplashScreen.cpp for the Java host, PageSplashScreen.cpp
// in the browser.

extern "C" {

bool isMultiplayer = false;
std::atomic<int> multiplayerPlayerIndex{0};
std::atomic<bool> isUpdateRecieved{false};
std::atomic<int> recievedUpdateData{0};
bool shouldReconnect = false;

void updateGame(int cellIndex) {
    // Relaxed order is enough here because the release store that follows publishes this value
    // with the flag.
    recievedUpdateData.store(cellIndex, std::memory_order_relaxed);
    isUpdateRecieved.store(true, std::memory_order_release);
}

void updateMultiplayerPLayerIndex(int index) {
    multiplayerPlayerIndex.store(index, std::memory_order_release);
}

void startTheMultiplayermatch() {}
void disconnectRoom() {}
void acceptInvitation() {}
void disconnectByPlayer() {}
void disconnectByMe() {}
void getGoogleSignInStatus() {}

}  // extern "C"

/*
 * Defines the flags shared by the game and the Java host and carries calls between them. Moves and
 * player indexes come in through atomic stores, and removeSplashScreen goes out as a static JNI
 * call.
 */
#include "platform/HostBridge.h"

#include <jni.h>

#include "engine/jni_utils.h"
#include "engine/log.h"
#include "platform/HostClass.h"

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

void removeSplashScreen() {
    engine::jni::StaticMethodInfo info;
    if (!engine::jni::getStaticMethodInfo(info, TRELLINE_HOST_CLASS_PATH, "removeSplashScreen",
                                          "()V")) {
        return;
    }
    info.env->CallStaticVoidMethod(info.classId, info.methodId);
    // An exception left pending would break the caller's next JNI call; the host's own failure is
    // not the game's concern beyond the log line.
    if (info.env->ExceptionCheck() == JNI_TRUE) {
        info.env->ExceptionClear();
        engine::logError("HostBridge", "the host's removeSplashScreen threw; ignored");
    }
    // JNI frees local references by itself only when a native method returns to Java, so a
    // long-running native caller would otherwise keep this one.
    info.env->DeleteLocalRef(info.classId);
}

void startTheMultiplayermatch() {}
void disconnectRoom() {}
void acceptInvitation() {}
void disconnectByPlayer() {}
void disconnectByMe() {}
void getGoogleSignInStatus() {}

}  // extern "C"

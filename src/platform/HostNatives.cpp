// The entry points the Java host calls: the library's load hook and the host activity's natives.
// They may run on any thread; the two that carry data hand it over through the bridge's atomics.
#include <jni.h>

#include "engine/jni_utils.h"
#include "platform/HostBridge.h"
#include "platform/HostClass.h"

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::jni::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeUpdateOppGame)(JNIEnv* /*env*/, jobject /*self*/,
                                                                 jint move) {
    updateGame(move);
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeUpdateMultiplayerPLayerIndex)(JNIEnv* /*env*/,
                                                                                jobject /*self*/,
                                                                                jint index) {
    updateMultiplayerPLayerIndex(index);
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeStartMultiplayerGame)(JNIEnv* /*env*/,
                                                                        jobject /*self*/) {
    startTheMultiplayermatch();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeStopMultiplayerGame)(JNIEnv* /*env*/,
                                                                       jobject /*self*/) {
    disconnectRoom();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeAcceptInvitation)(JNIEnv* /*env*/,
                                                                    jobject /*self*/) {
    acceptInvitation();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeFriendHasDisconnected)(JNIEnv* /*env*/,
                                                                         jobject /*self*/) {
    disconnectByPlayer();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativeDisconnectByMe)(JNIEnv* /*env*/,
                                                                  jobject /*self*/) {
    disconnectByMe();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(nativegooglesigninsuccess)(JNIEnv* /*env*/,
                                                                       jobject /*self*/) {
    getGoogleSignInStatus();
}

JNIEXPORT void JNICALL TRELLINE_HOST_NATIVE(setUpBreakpad)(JNIEnv* /*env*/, jobject /*self*/) {}

}  // extern "C"

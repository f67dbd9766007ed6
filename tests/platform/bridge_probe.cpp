// Test-only natives for org.trelline.test.BridgeProbe: they let the JVM test read the bridge's
// flags the way the game screen does, call the library's outbound host call from Java and from
// native threads, and pass strings through the engine's JNI utility.
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/jni_utils.h"
#include "platform/HostBridge.h"

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_trelline_test_BridgeProbe_isMultiplayer(JNIEnv*, jclass) {
    return isMultiplayer ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_org_trelline_test_BridgeProbe_multiplayerPlayerIndex(JNIEnv*, jclass) {
    return multiplayerPlayerIndex;
}

JNIEXPORT jboolean JNICALL Java_org_trelline_test_BridgeProbe_isUpdateRecieved(JNIEnv*, jclass) {
    return isUpdateRecieved ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_org_trelline_test_BridgeProbe_recievedUpdateData(JNIEnv*, jclass) {
    return recievedUpdateData;
}

JNIEXPORT jboolean JNICALL Java_org_trelline_test_BridgeProbe_shouldReconnect(JNIEnv*, jclass) {
    return shouldReconnect ? JNI_TRUE : JNI_FALSE;
}

// What the game screen does once it has applied the waiting move.
JNIEXPORT void JNICALL Java_org_trelline_test_BridgeProbe_clearUpdate(JNIEnv*, jclass) {
    isUpdateRecieved = false;
}

// The game screen's side of the hand-over, run against a host thread that sends moves k % 9 for
// k = 0, 1, ... and waits for each to be taken: every move seen with the flag set must be the one
// just sent. Returns how many were not.
JNIEXPORT jint JNICALL Java_org_trelline_test_BridgeProbe_consumeMoves(JNIEnv*, jclass,
                                                                       jint count) {
    jint wrong = 0;
    for (jint k = 0; k < count; ++k) {
        while (!isUpdateRecieved) {
            std::this_thread::yield();
        }
        const int move = recievedUpdateData;
        isUpdateRecieved = false;
        if (move != k % 9) {
            ++wrong;
        }
    }
    return wrong;
}

JNIEXPORT void JNICALL Java_org_trelline_test_BridgeProbe_removeSplashScreen(JNIEnv*, jclass) {
    removeSplashScreen();
}

// Native threads unknown to the VM: the JNI utility attaches each one for the call.
JNIEXPORT void JNICALL Java_org_trelline_test_BridgeProbe_removeSplashScreenFromNativeThreads(
    JNIEnv*, jclass, jint threads, jint callsEach) {
    std::vector<std::thread> workers;
    for (jint t = 0; t < threads; ++t) {
        workers.emplace_back([callsEach] {
            for (jint i = 0; i < callsEach; ++i) {
                removeSplashScreen();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

// Java text -> UTF-8 bytes through the engine's utility.
JNIEXPORT jbyteArray JNICALL Java_org_trelline_test_BridgeProbe_toUtf8(JNIEnv* env, jclass,
                                                                       jstring text) {
    const std::string utf8 = engine::jni::toStdString(env, text);
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(utf8.size()));
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(utf8.size()),
                            reinterpret_cast<const jbyte*>(utf8.data()));
    return bytes;
}

// UTF-8 bytes -> Java text through the engine's utility.
JNIEXPORT jstring JNICALL Java_org_trelline_test_BridgeProbe_fromUtf8(JNIEnv* env, jclass,
                                                                      jbyteArray bytes) {
    const jsize length = env->GetArrayLength(bytes);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(utf8.data()));
    return engine::jni::newStringUTF(env, utf8);
}

}  // extern "C"

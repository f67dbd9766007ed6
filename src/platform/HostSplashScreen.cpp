// The Java host's splash screen, taken away through its static removeSplashScreen method.
#include <jni.h>

#include "engine/jni_utils.h"
#include "engine/log.h"
#include "platform/HostBridge.h"
#include "platform/HostClass.h"

extern "C" {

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
    info.env->DeleteLocalRef(info.classId);
}

}  // extern "C"

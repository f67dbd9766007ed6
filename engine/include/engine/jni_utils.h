#pragma once
// Calls into the Java host through the JDK's jni.h. The JavaVM comes from JNI_OnLoad
// (setJavaVM); calls from a thread not attached to the VM attach it first.
#include <jni.h>

#include <string>

namespace engine::jni {

struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classId = nullptr;  // a local reference; release it with env->DeleteLocalRef
    jmethodID methodId = nullptr;
};

void setJavaVM(JavaVM* vm);
[[nodiscard]] JavaVM* getJavaVM();
// The calling thread's environment, attaching the thread when needed; null without a VM.
JNIEnv* getEnv();
// Finds a static method of a class ("com/example/Host") by name and JNI signature ("()V").
// False, with any pending Java exception cleared and one log line, when the class or method is
// absent.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature);
// Calls a static void method; false when it could not be found or it threw (the exception is
// cleared).
bool callStaticVoidMethod(const char* className, const char* methodName);
// A new local Java string from UTF-8 (standard UTF-8, including characters outside the BMP).
jstring newStringUTF(JNIEnv* env, const std::string& utf8);
// The UTF-8 text of a Java string.
std::string toStdString(JNIEnv* env, jstring text);

}  // namespace engine::jni

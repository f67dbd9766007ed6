/*
 * Gives native code access to the Java VM: an environment for the calling thread, static method
 * lookup and calls, and string conversion both ways. setJavaVM has to run first; until then getEnv
 * returns null and the static calls report failure. getEnv attaches a thread the VM does not know,
 * and a thread-local object detaches it when the thread ends. Java exceptions raised in the
 * lookups, calls and string conversions are cleared and logged here, so callers see a false, null
 * or empty result instead.
 */
#include "engine/jni_utils.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"

namespace engine::jni {

namespace {

constexpr const char* kTag = "jni";
constexpr jint kJniVersion = JNI_VERSION_1_6;
constexpr char32_t kReplacement = 0xFFFD;

std::atomic<JavaVM*> javaVM{nullptr};
// A program without a VM (the desktop build) says so once, not on every host call.
std::atomic<bool> missingVMReported{false};

// A thread that this utility attached is detached again when it ends, so the VM does not wait for
// it at shutdown and keeps no stale thread object.
struct ThreadDetacher {
    // Stays null on threads that were already attached, such as Java's own, so their end does not
    // detach them from here.
    JavaVM* vm = nullptr;
    ~ThreadDetacher() {
        if (vm != nullptr) {
            vm->DetachCurrentThread();
        }
    }
};
thread_local ThreadDetacher threadDetacher;

// Clears a pending Java exception; true when there was one.
bool clearException(JNIEnv* env) {
    if (env->ExceptionCheck() == JNI_FALSE) {
        return false;
    }
    // A pending exception makes most further JNI calls illegal, so it is cleared before other work
    // goes on.
    env->ExceptionClear();
    return true;
}

// Decodes one code point of UTF-8 at `pos`, advancing it; malformed input yields U+FFFD and skips
// one byte, so any byte sequence converts.
char32_t decodeUtf8(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    struct Form {
        unsigned char mask, marker, payload;
        std::size_t length;
        char32_t minimum;
    };
    // The lead byte under `mask` must equal `marker`; `payload` keeps its data bits, and `minimum`
    // is the smallest code point that needs this length. E2 82 AC matches the second form: 2, then
    // 0x82, then 0x20AC.
    static constexpr Form forms[] = {
        {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& candidate : forms) {
        if ((lead & candidate.mask) == candidate.marker) {
            form = &candidate;
            break;
        }
    }
    if (form == nullptr) {
        ++pos;
        return kReplacement;
    }
    const std::size_t length = form->length;
    const char32_t minimum = form->minimum;
    char32_t code = lead & form->payload;
    // A sequence cut off by the end of the text is malformed, and this test keeps the loop below
    // from reading past it.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode. C0 80 decodes to 0, below the
    // minimum 0x80, so it gives one replacement for C0 and, on the next call, another for the
    // stray 80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return code;
}

// Writes the shortest form and does not check the value, so callers pass valid code points. 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

void setJavaVM(JavaVM* vm) {
    javaVM.store(vm, std::memory_order_release);
}

JavaVM* getJavaVM() {
    return javaVM.load(std::memory_order_acquire);
}

// The result belongs to the calling thread and must not be handed to another one. Null means there
// is no VM or the thread could not be attached.
JNIEnv* getEnv() {
    JavaVM* vm = getJavaVM();
    if (vm == nullptr) {
        if (!missingVMReported.exchange(true)) {
            logWarning(kTag, "no Java VM (JNI_OnLoad has not run): host calls are skipped");
        }
        return nullptr;
    }
    void* env = nullptr;
    const jint status = vm->GetEnv(&env, kJniVersion);
    if (status == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    if (status != JNI_EDETACHED) {
        logError(kTag, "GetEnv failed with " + std::to_string(status));
        return nullptr;
    }
    JNIEnv* attached = nullptr;
    const jint result = vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr);
    if (result != JNI_OK || attached == nullptr) {
        logError(kTag, "could not attach the thread to the Java VM: " + std::to_string(result));
        return nullptr;
    }
    // Reached only when this call did the attaching, which is what makes the detach at thread end
    // ours to do.
    threadDetacher.vm = vm;
    return attached;
}

// On success `info` holds a local class reference that the caller must delete, as
// callStaticVoidMethod does. On failure it is left cleared.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature) {
    info = {};
    JNIEnv* env = getEnv();
    if (env == nullptr) {
        return false;
    }
    jclass classId = env->FindClass(className);
    // With a null class the `||` skips clearException, so the block calls it again; with nothing
    // pending that call does nothing.
    if (classId == nullptr || clearException(env)) {
        clearException(env);
        logError(kTag, std::string("class not found: ") + className);
        return false;
    }
    jmethodID methodId = env->GetStaticMethodID(classId, methodName, signature);
    if (methodId == nullptr || clearException(env)) {
        clearException(env);
        env->DeleteLocalRef(classId);
        logError(kTag, std::string("static method not found: ") + className + "." + methodName +
                           signature);
        return false;
    }
    info.env = env;
    info.classId = classId;
    info.methodId = methodId;
    return true;
}

bool callStaticVoidMethod(const char* className, const char* methodName) {
    StaticMethodInfo info;
    if (!getStaticMethodInfo(info, className, methodName, "()V")) {
        return false;
    }
    info.env->CallStaticVoidMethod(info.classId, info.methodId);
    // Cleared before the reference is deleted and the error logged, so the exception does not
    // reach later JNI calls.
    const bool threw = clearException(info.env);
    info.env->DeleteLocalRef(info.classId);
    if (threw) {
        logError(kTag, std::string("static method threw: ") + className + "." + methodName);
    }
    return !threw;
}

// JNI's NewStringUTF expects modified UTF-8 (supplementary characters as two encoded surrogates),
// so the text goes through UTF-16 instead.
jstring newStringUTF(JNIEnv* env, const std::string& utf8) {
    std::vector<jchar> units;
    // Each decoded character takes at least one byte per UTF-16 unit it produces, so the byte
    // count is always room enough.
    units.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t code = decodeUtf8(utf8, pos);
        if (code >= 0x10000) {
            // For 0x1F600 the offset is 0xF600: its upper bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            const char32_t offset = code - 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (offset & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(code));
        }
    }
    // The length is passed explicitly, so zero characters inside the text are kept.
    jstring result = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (result == nullptr) {
        clearException(env);
        logError(kTag, "could not make a Java string of " + std::to_string(utf8.size()) + " bytes");
    }
    return result;
}

// Reads UTF-16 so that characters outside the BMP come out as standard 4-byte UTF-8; a lone
// surrogate becomes U+FFFD.
std::string toStdString(JNIEnv* env, jstring text) {
    if (text == nullptr) {
        return {};
    }
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (units == nullptr) {
        clearException(env);
        logError(kTag, "could not read a Java string");
        return {};
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        const char32_t unit = units[i];
        // The `i + 1 < length` test comes before the look at the next unit, so a high surrogate at
        // the very end falls through to the replacement.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The increment consumes the second half of the pair. D83D DE00 gives 0x10000 + 0xF400
            // + 0x200, which is 0x1F600.
            const char32_t low = units[++i];
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    // Units obtained from GetStringChars must be given back; the one return that skips this had
    // none to give.
    env->ReleaseStringChars(text, units);
    return out;
}

}  // namespace engine::jni

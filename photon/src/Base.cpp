/*
 * Keeps one process-wide listener and output level in two atomics and hands debug text to that
 * listener. report() applies both, and a ValueObject type mismatch reaches the listener through it
 * as an error.
 */
#include "Common-cpp/inc/Base.h"

#include <atomic>

#include "Common-cpp/inc/ValueObject.h"

namespace ExitGames::Common {
namespace {
std::atomic<BaseListener*> g_listener{nullptr};
std::atomic<int> g_level{DebugLevel::WARNINGS};

const wchar_t* typeName(nByte type) {
    // The type code is the index, so the order must match the codes: 4 gives "int", 9 and above
    // "unknown".
    static constexpr const wchar_t* kNames[] = {L"null", L"bool",  L"byte",   L"short", L"int",
                                                L"long", L"float", L"double", L"text"};
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : L"unknown";
}
}  // namespace

void Base::setListener(BaseListener* listener) {
    g_listener.store(listener);
}
BaseListener* Base::getListener() {
    return g_listener.load();
}
void Base::setDebugOutputLevel(int debugLevel) {
    g_level.store(debugLevel);
}
int Base::getDebugOutputLevel() {
    return g_level.load();
}

void Base::report(int debugLevel, const JString& text) {
    // Read once, so the pointer tested for null is the one called even if setListener() runs in
    // between.
    BaseListener* listener = g_listener.load();
    if (listener == nullptr || debugLevel == DebugLevel::OFF || debugLevel > g_level.load()) return;
    listener->debugReturn(debugLevel, text);
}

namespace detail {
void reportTypeMismatch(nByte wanted, nByte found) {
    Base::report(DebugLevel::ERRORS, JString(L"ValueObject: wanted a ") + typeName(wanted) +
                                         L" value, found " + typeName(found));
}
}  // namespace detail

}  // namespace ExitGames::Common

/*
 * Turns printf-style log calls into one line of text each and hands it to the registered listener.
 * A call first passes the level filter; then its arguments are formatted into a growing buffer,
 * and the line is put together from level name, file, line number, function and message. Without a
 * listener nothing is formatted.
 */
#include "Common-cpp/inc/Logger.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace ExitGames::Common {
namespace {
const wchar_t* levelName(int level) {
    switch (level) {
        case DebugLevel::ERRORS:
            return L"ERROR";
        case DebugLevel::WARNINGS:
            return L"WARNING";
        case DebugLevel::INFO:
            return L"INFO";
        case DebugLevel::ALL:
            return L"DEBUG";
        default:
            return L"LOG";
    }
}

// vswprintf reports truncation only as -1, so the buffer grows until the text fits.
JString formatted(const wchar_t* format, std::va_list args) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        std::va_list copy;
        // vswprintf uses up the list it is given, so each retry needs a fresh copy of args.
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) return JString(buffer.data());
        // The size goes 256, 1024, 4096 and so on up to 1048576; failing there ends the loop,
        // which a bad format would otherwise keep going.
        if (buffer.size() >= 1u << 20) return JString(L"(log entry too long or badly formatted)");
        buffer.resize(buffer.size() * 4);
    }
}
}  // namespace

Logger::Logger(int debugLevel) : level_(debugLevel) {}

void Logger::setListener(BaseListener& listener) {
    // Only the address is kept, so the listener must outlive its use here.
    listener_ = &listener;
}
void Logger::setDebugOutputLevel(int debugLevel) {
    level_ = debugLevel;
}
bool Logger::isEnabled(int debugLevel) const {
    return listener_ != nullptr && debugLevel != DebugLevel::OFF && debugLevel <= level_;
}

void Logger::log(int debugLevel, const wchar_t* file, const wchar_t* function, int line,
                 const wchar_t* format, ...) const {
    if (!isEnabled(debugLevel)) return;
    std::va_list args;
    va_start(args, format);
    const JString message = format != nullptr ? formatted(format, args) : JString();
    va_end(args);
    JString entry = JString(levelName(debugLevel)) + L" " + (file ? file : L"") + L":";
    entry += line;
    entry += JString(L" ") + (function ? function : L"") + L"() " + message;
    listener_->debugReturn(debugLevel, entry);
}

}  // namespace ExitGames::Common

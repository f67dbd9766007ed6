#pragma once
// One line per message to stderr ("[level] tag: text"), or to a sink a test installs.
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

void log(LogLevel level, const std::string& tag, const std::string& message);
inline void logError(const std::string& tag, const std::string& message) {
    log(LogLevel::Error, tag, message);
}
inline void logWarning(const std::string& tag, const std::string& message) {
    log(LogLevel::Warning, tag, message);
}
inline void logInfo(const std::string& tag, const std::string& message) {
    log(LogLevel::Info, tag, message);
}

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& message)>;
// Replaces the sink (empty restores stderr). Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace engine

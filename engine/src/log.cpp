/*
 * Sends each message to one process-wide sink, or to stderr when no sink is set. Both functions
 * hold the same mutex, so a sink is never swapped while it runs.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Logging may come from helper threads (an embedded server, a loader), so the sink is guarded.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void log(LogLevel level, const std::string& tag, const std::string& message) {
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        // Runs with the mutex held, and std::mutex is not recursive, so a sink must not call log
        // or setLogSink itself.
        currentSink()(level, tag, message);
        return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(level), tag.c_str(), message.c_str());
}

// An empty sink brings the stderr output back.
LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace engine

/*
 * Puts a UTC timestamp with milliseconds before each message and writes it to the given sink, or
 * to stderr when there is none, one line at a time under a mutex.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace trelline::server {

Log::Log(LogSink sink, bool verbose) : sink_(std::move(sink)), verbose_(verbose) {}

void Log::line(const std::string& text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms));
    std::string full = std::string(stamp) + " " + text;
    // Only the output is locked, not the formatting, so two threads' lines may appear slightly out
    // of timestamp order.
    std::lock_guard lock(mutex_);
    if (sink_) {
        sink_(full);
    } else {
        std::fprintf(stderr, "%s\n", full.c_str());
        std::fflush(stderr);
    }
}

}  // namespace trelline::server

#pragma once

#include <sys/types.h>

#include <cstdint>

namespace load {

// What /proc tells about another process.
struct ProcessStats {
    double cpuSeconds = 0;           // user + system time so far
    std::uint64_t peakRssBytes = 0;  // VmHWM: the largest resident set so far
    std::uint64_t rssBytes = 0;      // VmRSS now
};

// Reads /proc/<pid>/stat and /proc/<pid>/status; zeros when the process is gone.
ProcessStats readProcessStats(pid_t pid);

}  // namespace load

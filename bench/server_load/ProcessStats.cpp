/*
 * Takes one reading of a process's CPU time and memory from two text files under /proc. A file
 * that cannot be opened yields no lines, so its figures keep their zero defaults.
 */
#include "ProcessStats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace load {

ProcessStats readProcessStats(pid_t pid) {
    ProcessStats stats;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        // The command name is in parentheses and may hold spaces; fields count from after it.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        // Field 3 is the first after the name; 14 and 15 hold user and system time in clock ticks.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        stats.cpuSeconds =
            static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(base + "/status");
    while (std::getline(status, line)) {
        // Called on matching lines only, because stoull throws where no number follows the colon.
        // A value of 2048 kB becomes 2097152 bytes.
        auto kib = [&line] { return std::stoull(line.substr(line.find(':') + 1)) * 1024; };
        if (line.rfind("VmHWM:", 0) == 0) stats.peakRssBytes = kib();
        if (line.rfind("VmRSS:", 0) == 0) stats.rssBytes = kib();
    }
    return stats;
}

}  // namespace load

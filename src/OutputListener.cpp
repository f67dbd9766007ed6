#include "OutputListener.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kLogTag = "Photon-Demo";
// The priority an unknown level is logged at: the highest.
constexpr int kFatalPriority = 7;

char priorityLetter(int priority) {
    switch (priority) {
        case 3:
            return 'D';
        case 4:
            return 'I';
        case 5:
            return 'W';
        case 6:
            return 'E';
        default:
            return 'F';
    }
}

// One tagged line on standard error, written in one call so lines of different threads never
// interleave. The text goes out as UTF-8 on the narrow stream only: writing wide characters to
// stderr would fix its orientation and silence every narrow writer (the engine's log) after it.
void writeLogLine(int priority, const std::string& text) {
    std::string line;
    line.reserve(text.size() + 16);
    line += priorityLetter(priority);
    line += '/';
    line += kLogTag;
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void OutputListener::debugReturn(int debugLevel, const ExitGames::Common::JString& string) {
    int priority = kFatalPriority;
    if (static_cast<unsigned int>(debugLevel) <= 4u) {
        priority = kFatalPriority - debugLevel;
    } else {
        writeLogLine(kFatalPriority, "unknown log level");
    }
    writeLogLine(priority, string.UTF8Representation());
}

#pragma once

#include <string>
#include <variant>

#include "trelline/server/Settings.h"

namespace trelline::server {

struct HelpRequested {};
struct VersionRequested {};
struct CommandLineError {
    std::string message;
};

// Reads the options of trelline-server (see usage()). Unknown options and bad values are
// errors with a message naming the option.
[[nodiscard]] std::variant<Settings, HelpRequested, VersionRequested, CommandLineError>
parseCommandLine(int argc, const char* const* argv);
[[nodiscard]] std::string usage();
// "trelline-server " and the project version.
[[nodiscard]] std::string versionLine();

}  // namespace trelline::server

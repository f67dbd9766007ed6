#pragma once

#include <string>
#include <variant>

#include "trelline/server/Settings.h"

namespace trelline::server {

struct HelpRequested {};
struct CommandLineError {
    std::string message;
};

// Reads the options of trelline-server (see usage()). Unknown options and bad values are
// errors with a message naming the option.
[[nodiscard]] std::variant<Settings, HelpRequested, CommandLineError> parseCommandLine(
    int argc, const char* const* argv);
[[nodiscard]] std::string usage();

}  // namespace trelline::server

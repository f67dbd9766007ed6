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

class TlsSupport;

// Reads the options of trelline-server (see usage()). Unknown options and bad values are
// errors with a message naming the option. `tls` is the TLS the program will serve with: it
// checks the --tls-cert and --tls-key files now, so a bad file is a bad option; without it
// those options are an error.
[[nodiscard]] std::variant<Settings, HelpRequested, VersionRequested, CommandLineError>
parseCommandLine(int argc, const char* const* argv, const TlsSupport* tls);
[[nodiscard]] std::string usage();
// "trelline-server " and the project version.
[[nodiscard]] std::string versionLine();

}  // namespace trelline::server

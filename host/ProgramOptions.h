#pragma once
// The command line of the `trelline` desktop program: the engine runner's options (language,
// screenshot, frames, input script) and the program's own (room server, unencrypted connections,
// theme, help, version).
// Parsing only reads; the host applies the server before anything connects and the theme at the
// start of the game's start-up (DesktopGameApp).
#include <optional>
#include <string>

#include "core/GameTypes.h"
#include "engine/desktop_runner.h"

namespace host {

struct ProgramOptions {
    enum class Action { Run, ShowHelp, ShowVersion };
    Action action = Action::Run;
    engine::DesktopOptions desktop;  // language empty: the locale decides
    std::string serverUrl;           // empty: $TRELLINE_SERVER_URL, else the default address
    bool allowInsecure = false;      // plain ws:// to a server on another machine is allowed
    core::THEME_TYPE theme = core::CHALK;
};

// The options, or nothing with a one-line message naming the option in `error`: an unknown
// option, a missing value, or a value that option does not take.
std::optional<ProgramOptions> parseProgramOptions(int argc, const char* const* argv,
                                                  std::string* error);

// The help text: one line per option.
std::string programUsage();
// "trelline " and the project version.
std::string programVersionLine();

}  // namespace host

/*
 * Turns the command line into one ProgramOptions value in two passes, and holds the help and
 * version texts. The engine's parser runs first and takes the options it knows; the loop here then
 * walks what it left over, in order. The first bad option or value ends parsing with a message and
 * no result, so a caller never sees half-filled options. Nothing is applied or printed here.
 */
#include "ProgramOptions.h"

#include <string_view>
#include <vector>

#include "trelline/photon/ServerUrl.h"

#ifndef TRELLINE_VERSION
#error "TRELLINE_VERSION is a build setting (the project version, see host/CMakeLists.txt)"
#endif

namespace host {

namespace {

// Lets a caller set the message and return the empty result in one statement; a null `error` just
// drops the message.
std::optional<ProgramOptions> failWith(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
}

}  // namespace

std::string programUsage() {
    return "usage: trelline [options]\n"
           "  --lang en|es              the language of the game's texts (default: the locale)\n"
           "  --theme chalk|neon        the look and sounds of the game (default: chalk)\n"
           "  --server URL              the room server for online play, ws://HOST[:PORT][/PATH]\n"
           "                            or wss://HOST[:PORT][/PATH] (encrypted); default:\n"
           "                            $TRELLINE_SERVER_URL, else ws://127.0.0.1:9090; when\n"
           "                            nothing answers at a default address on this machine,\n"
           "                            the program starts a server there itself\n"
           "  --insecure                allow plain ws:// to a server on another machine\n"
           "                            (refused otherwise: the greeting carries the\n"
           "                            application id)\n"
           "  --input FILE              play scripted touches and keys (docs/input-script.md)\n"
           "  --screenshot FILE.png     render offscreen and save the last frame, then exit\n"
           "  --frames N                frames to render before the screenshot (default: 60)\n"
           "  --version                 print the version and exit\n"
           "  --help                    print this help and exit\n";
}

std::string programVersionLine() {
    return std::string("trelline ") + TRELLINE_VERSION;
}

std::optional<ProgramOptions> parseProgramOptions(int argc, const char* const* argv,
                                                  std::string* error) {
    ProgramOptions options;
    std::string engineError;
    auto desktop = engine::parseDesktopOptions(argc, argv, &engineError);
    if (!desktop) return failWith(error, engineError);
    // An empty language passes, since it leaves the choice to the locale.
    if (!desktop->language.empty() && desktop->language != "en" && desktop->language != "es") {
        return failWith(error, "--lang expects en or es, got '" + desktop->language + "'");
    }

    // What the engine runner left are the program's own options, in their order.
    const std::vector<std::string>& rest = desktop->unrecognised;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string_view argument = rest[i];
        if (argument == "--help" || argument == "-h") {
            options.action = ProgramOptions::Action::ShowHelp;
            // Goes on instead of returning, so a bad option after --help is still an error.
            continue;
        }
        if (argument == "--version") {
            // Help wins over version in either order: --version --help overwrites ShowVersion, and
            // --help --version leaves ShowHelp in place.
            if (options.action == ProgramOptions::Action::Run)
                options.action = ProgramOptions::Action::ShowVersion;
            continue;
        }
        if (argument == "--insecure") {
            options.allowInsecure = true;
            continue;
        }
        // Names are checked before values, so an unknown last option is reported as unknown, not
        // as lacking a value.
        if (argument != "--server" && argument != "--theme") {
            return failWith(error, "unknown option '" + std::string(argument) + "'");
        }
        if (i + 1 >= rest.size()) return failWith(error, std::string(argument) + " needs a value");
        // Takes the next argument whatever it looks like: --theme --insecure fails with
        // '--insecure' as the theme. The extra step keeps the loop from reading the value as an
        // option.
        const std::string& value = rest[++i];
        if (argument == "--server") {
            if (!trelline::photon::parseServerUrl(value)) {
                return failWith(
                    error, "--server expects a wss:// or ws://HOST[:PORT][/PATH] address, got '" +
                               value + "'");
            }
            // Keeps the text as typed; the parse above only checks it. When the option is
            // repeated, the last one wins.
            options.serverUrl = value;
        } else if (value == "chalk") {
            options.theme = core::CHALK;
        } else if (value == "neon") {
            options.theme = core::NEON;
        } else {
            return failWith(error, "--theme expects chalk or neon, got '" + value + "'");
        }
    }
    // Must follow the loop, because `rest` refers to this same vector.
    desktop->unrecognised.clear();
    options.desktop = std::move(*desktop);
    return options;
}

}  // namespace host

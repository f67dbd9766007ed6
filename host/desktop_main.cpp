// trelline: the game in a desktop window (options: trelline --help).
#include <cstdio>
#include <string>

#include "DesktopGameApp.h"
#include "EmbeddedServer.h"
#include "ProgramOptions.h"
#include "engine/desktop_runner.h"
#include "engine/log.h"
#include "trelline/photon/ServerUrl.h"

namespace {

// Said once at the start; each refused connection attempt is reported by the game as well.
void warnIfRefusedAsInsecure(const std::string& url, bool allowed) {
    const auto parsed = trelline::photon::parseServerUrl(url);
    if (allowed || !parsed || !trelline::photon::needsInsecurePermission(*parsed)) return;
    engine::logWarning("trelline", "the room server at " + url +
                                       " is on another machine and ws:// is not encrypted, so "
                                       "online play will not connect: use a wss:// address, or "
                                       "start trelline with --insecure to allow it");
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = host::parseProgramOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "trelline: %s\n%s", error.c_str(), host::programUsage().c_str());
        return 2;
    }
    switch (options->action) {
        case host::ProgramOptions::Action::ShowHelp:
            std::fputs(host::programUsage().c_str(), stdout);
            return 0;
        case host::ProgramOptions::Action::ShowVersion:
            std::puts(host::programVersionLine().c_str());
            return 0;
        case host::ProgramOptions::Action::Run:
            break;
    }
    // Outlives the game: the game has made its last connection attempt when the hook goes and
    // the server stops.
    host::EmbeddedServer embedded;
    trelline::photon::setInsecureConnectionsAllowed(options->allowInsecure);
    if (options->serverUrl.empty()) {
        embedded.installAsConnectHook();
    } else {
        // A server named on the command line is used as it is, never started here.
        trelline::photon::setServerUrl(options->serverUrl);
        engine::logInfo("trelline", "using the room server at " + options->serverUrl);
    }
    warnIfRefusedAsInsecure(trelline::photon::serverUrl(), options->allowInsecure);
    host::DesktopGameApp app(options->theme);
    return engine::runDesktop(app, options->desktop);
}

// trelline-server: the room server as a program. Everything but the signal handling lives in the
// trelline_server library, and its TLS in trelline_server_tls.
#include <csignal>
#include <cstdio>
#include <exception>

#include "trelline/server/CommandLine.h"
#include "trelline/server/OpenSslTls.h"
#include "trelline/server/Server.h"

int main(int argc, char** argv) {
    using namespace trelline::server;
    // The program serves wss:// when told to; the library alone serves plain ws:// only.
    const OpenSslTls tls;
    const auto parsed = parseCommandLine(argc, argv, &tls);
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (std::holds_alternative<VersionRequested>(parsed)) {
        std::puts(versionLine().c_str());
        return 0;
    }
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::fprintf(stderr, "trelline-server: %s\n", error->message.c_str());
        return 2;
    }
    // Block the stop signals before any thread exists, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const Settings& settings = std::get<Settings>(parsed);
    Server server(settings, &tls);
    try {
        const auto port = server.start();
        std::printf("trelline-server listening on %s:%u\n", settings.address.c_str(),
                    static_cast<unsigned>(port));
        if (!settings.webRoot.empty()) {
            const bool ipv6 = settings.address.find(':') != std::string::npos;
            std::printf("trelline-server serving %s on http://%s%s%s:%u/\n",
                        settings.webRoot.c_str(), ipv6 ? "[" : "", settings.address.c_str(),
                        ipv6 ? "]" : "", static_cast<unsigned>(server.webPort()));
        }
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trelline-server: %s\n", e.what());
        return 1;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "trelline-server: %s received, stopping\n",
                 received == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    return 0;
}

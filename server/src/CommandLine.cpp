/*
 * Turns the program's arguments into a Settings value, or into the reason there is none: a request
 * for help or the version, or an error message. The parser starts from the defaults in Settings,
 * overlays the environment's application id, then walks the arguments left to right, so a repeated
 * option keeps its last value. Checks that involve more than one option wait until the walk is
 * over, and loading the TLS files comes last. Nothing is printed here; the caller picks the stream
 * and the exit status from the alternative returned.
 */
#include "trelline/server/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "trelline/server/TlsSupport.h"

#ifndef TRELLINE_VERSION
#error "TRELLINE_VERSION is a build setting (the project version, see server/CMakeLists.txt)"
#endif

namespace trelline::server {
namespace {

// Accepts the text only if the whole of it is one decimal number within low and high, both
// included. from_chars skips no blanks and takes no plus sign, and it stops at the first character
// that does not fit, so "80x" is caught by comparing end with the end of the text. Empty text and
// numbers too large for the type come back as an error code. On failure `out` keeps its old value.
template <typename Number>
bool parseNumber(std::string_view text, Number& out, Number low, Number high) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Splits at commas and drops empty items, so "eu,,us," gives "eu" and "us", and "," gives an empty
// list. Blanks are kept as part of an item.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // With no comma left, npos as the length takes the whole remaining text.
        const auto item = text.substr(0, comma);
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

}  // namespace

// The defaults and limits quoted here are plain text, not read from Settings or the parser.
// Changing a default, an option or the lines main prints on start means changing this text by hand
// too; 262144, for example, is the 256 * 1024 of maxQueuedBytesPerClient.
std::string usage() {
    return "usage: trelline-server [options]\n"
           "Matchmaking room server for Trelline clients (WebSocket, binary frames).\n"
           "\n"
           "  --help                      this text\n"
           "  --version                   print the version and exit\n"
           "  --address IP                address to listen on (default 127.0.0.1)\n"
           "  --port N                    port to listen on, 0 for any free one (default 9090)\n"
           "  --threads N                 I/O threads (default: one per CPU, at most 64)\n"
           "  --app-id ID                 application id clients must present (default: any);\n"
           "                              also read from $TRELLINE_APP_ID; never logged\n"
           "  --regions A,B               regions offered (default local)\n"
           "  --cluster NAME              cluster name reported on connect (default default)\n"
           "  --max-message-bytes N       largest message accepted (default 8192)\n"
           "  --max-messages-per-second N sustained frames per client, control frames\n"
           "                              included (default 200)\n"
           "  --message-burst N           burst above that rate (default 400)\n"
           "  --max-clients N             clients served, counted once greeted (default 20000)\n"
           "  --max-clients-per-address N connections from one address (default 64)\n"
           "  --max-ungreeted-per-address N\n"
           "                              of those, not yet greeted (default 16)\n"
           "  --max-rooms N               rooms held (default 20000)\n"
           "  --max-rooms-per-client N    live rooms one connection may have created (default 4)\n"
           "  --max-room-size N           players per room at most (default 16)\n"
           "  --max-player-ttl-ms N       cap on a room's player time-to-live (default 60000)\n"
           "  --max-empty-room-ttl-ms N   cap on a room's empty-room time-to-live (default 60000)\n"
           "  --max-queued-bytes N        outgoing bytes waiting per client (default 262144)\n"
           "  --hello-timeout-ms N        time to greet, and to choose a region (default 10000)\n"
           "  --idle-timeout-ms N         silence before a client is dropped (default 30000)\n"
           "  --stats-interval-ms N       how often changed player counts go out (default 200)\n"
           "  --web-root DIR              also serve the files of DIR (the browser version) over\n"
           "                              HTTP, GET and HEAD only (default: none)\n"
           "  --web-port N                port of that HTTP server, 0 for any free one\n"
           "                              (default 8080)\n"
           "  --tls-cert FILE             serve wss:// with this PEM certificate chain\n"
           "  --tls-key FILE              and this PEM private key (both, or neither: ws://)\n"
           "  --verbose                   also log connections and rooms\n"
           "\n"
           "On start it prints \"trelline-server listening on ADDRESS:PORT\" to standard output,\n"
           "with --web-root then \"trelline-server serving DIR on http://ADDRESS:PORT/\";\n"
           "log lines go to standard error. SIGINT or SIGTERM stop it.\n";
}

std::string versionLine() {
    return std::string("trelline-server ") + TRELLINE_VERSION;
}

// Returns at the first problem, so a message is about the leftmost bad option. The value checks
// made after the loop run only when each option parsed on its own.
std::variant<Settings, HelpRequested, VersionRequested, CommandLineError> parseCommandLine(
    int argc, const char* const* argv, const TlsSupport* tls) {
    Settings s;
    // Read before the arguments so that --app-id replaces it. getenv returns null for an unset
    // variable, which must not be assigned to a string.
    if (const char* id = std::getenv("TRELLINE_APP_ID"); id != nullptr) s.appId = id;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Options that take no value are handled before the next argument is consumed. Help and
        // version end the parse at once, so whatever stands to their right is not looked at.
        if (option == "--help" || option == "-h") return HelpRequested{};
        if (option == "--version") return VersionRequested{};
        if (option == "--verbose") {
            s.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return CommandLineError{"option " + std::string(option) + " needs a value"};
        // Advances past the value as well. The next argument is taken as it stands, even if it
        // looks like an option: "--port --verbose" is reported as a bad value for --port.
        const std::string_view value = argv[++i];
        // Called only when a check below clears `ok`. The --app-id branch has no check, so the id
        // does not end up in an error message.
        auto bad = [&] {
            return CommandLineError{"bad value for " + std::string(option) + ": " +
                                    std::string(value)};
        };
        bool ok = true;
        // Holds the two message rates while they are parsed, as their fields are doubles. They are
        // therefore whole numbers on the command line: "1.5" is refused at the dot.
        int n = 0;
        if (option == "--address")
            s.address = value;
        else if (option == "--port") {
            std::uint16_t port = 0;
            // The type is spelled out because the bounds are int literals and deduction would
            // otherwise conflict with the 16-bit `port`. 65536 does not fit the type and "-1" is
            // no unsigned number, so both fail.
            ok = parseNumber<std::uint16_t>(value, port, 0, 65535);
            s.port = port;
        } else if (option == "--threads")
            ok = parseNumber(value, s.threads, 0, 256);
        else if (option == "--app-id")
            s.appId = value;
        else if (option == "--regions") {
            s.regions = splitList(value);
            // A value made only of commas leaves no region to offer, which is an error rather than
            // a return to the default.
            ok = !s.regions.empty();
        } else if (option == "--cluster")
            s.cluster = value;
        else if (option == "--max-message-bytes")
            ok = parseNumber<std::size_t>(value, s.maxMessageBytes, 64, 1 << 20);
        else if (option == "--max-messages-per-second") {
            ok = parseNumber(value, n, 1, 1'000'000);
            s.messagesPerSecond = n;
        } else if (option == "--message-burst") {
            ok = parseNumber(value, n, 1, 1'000'000);
            s.messageBurst = n;
        } else if (option == "--max-clients")
            ok = parseNumber(value, s.maxClients, 1, 1'000'000);
        else if (option == "--max-clients-per-address")
            ok = parseNumber(value, s.maxClientsPerAddress, 1, 1'000'000);
        else if (option == "--max-ungreeted-per-address")
            ok = parseNumber(value, s.maxUngreetedPerAddress, 1, 1'000'000);
        else if (option == "--max-rooms")
            ok = parseNumber(value, s.maxRooms, 1, 1'000'000);
        else if (option == "--max-rooms-per-client")
            ok = parseNumber(value, s.maxRoomsPerClient, 1, 1000);
        else if (option == "--max-room-size")
            ok = parseNumber(value, s.maxPlayersPerRoom, 1, 255);
        else if (option == "--max-player-ttl-ms")
            ok = parseNumber(value, s.maxPlayerTtlMs, 0, 86'400'000);
        else if (option == "--max-empty-room-ttl-ms")
            ok = parseNumber(value, s.maxEmptyRoomTtlMs, 0, 86'400'000);
        else if (option == "--max-queued-bytes")
            ok = parseNumber<std::size_t>(value, s.maxQueuedBytesPerClient, 1024,
                                          std::size_t{1} << 30);
        else if (option == "--hello-timeout-ms")
            ok = parseNumber(value, s.helloTimeoutMs, 100, 600'000);
        else if (option == "--idle-timeout-ms")
            ok = parseNumber(value, s.idleTimeoutMs, 1000, 3'600'000);
        else if (option == "--web-root") {
            s.webRoot = value;
            // An empty folder name would mean "no web server" in Settings, so giving the option
            // with an empty value is refused.
            ok = !s.webRoot.empty();
        } else if (option == "--web-port")
            ok = parseNumber<std::uint16_t>(value, s.webPort, 0, 65535);
        else if (option == "--tls-cert")
            s.tlsCertFile = value;
        else if (option == "--tls-key")
            s.tlsKeyFile = value;
        else if (option == "--stats-interval-ms")
            ok = parseNumber(value, s.statsIntervalMs, 10, 60'000);
        else
            return CommandLineError{"unknown option " + std::string(option) + " (see --help)"};
        // Branches may already have stored something in `s` when they fail; returning here
        // discards it with the rest.
        if (!ok) return bad();
    }
    if (s.messageBurst < 1) return CommandLineError{"--message-burst must be at least 1"};
    // Unequal means exactly one of the two names is set. It can be judged only after the loop,
    // since the options may come in either order.
    if (s.tlsCertFile.empty() != s.tlsKeyFile.empty())
        return CommandLineError{"--tls-cert and --tls-key go together"};
    // Checked here so a bad file is a bad option (exit status 2), named before anything starts.
    if (!s.tlsCertFile.empty()) {
        if (tls == nullptr)
            return CommandLineError{"--tls-cert: this server was built without TLS"};
        try {
            // Only the success of the load matters: the context is dropped at the end of this
            // block, and the settings carry on just the file names.
            [[maybe_unused]] const auto checked = tls->load(s.tlsCertFile, s.tlsKeyFile);
        } catch (const std::runtime_error& e) {
            // The text is copied into the result before the exception goes away.
            return CommandLineError{e.what()};
        }
    }
    return s;
}

}  // namespace trelline::server

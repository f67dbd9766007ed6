#pragma once
// Zero set-up online play on one machine. Before each connection attempt to the default room-server
// address, the desktop program checks whether anything answers there; when nothing does, it starts
// the room server in its own process on that address and connects to it. A second program started
// meanwhile finds that server and uses it. When the program holding the server ends, the others
// lose their connection, and the first of them to try again starts its own. Two programs starting
// one at the same moment end with one server: the other's listen fails and it simply connects.
//
// The default address is $TRELLINE_SERVER_URL when set, else ws://127.0.0.1:9090; only a loopback
// address there (127.x.y.z, localhost, [::1]) is ever served. A server named on the command line is
// never started here: the program installs no hook then.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/log.h"

namespace trelline::server {
class Server;
}

namespace host {

// The numeric address to listen on for a ws:// URL naming this machine's loopback: the URL's own
// 127.x.y.z or ::1, and 127.0.0.1 for localhost. Nothing for any other URL, for a wss:// URL (the
// server started here has no certificate), or for text that is not a ws:// URL.
[[nodiscard]] std::optional<std::string> loopbackListenAddress(const std::string& url);

enum class ProbeResult {
    answered,  // something accepted the connection
    refused,   // nothing listens there
    unknown,   // no answer within the limit, or the address cannot be tried
};
// Tries a TCP connection to ip:port and closes it at once. Loopback answers or refuses
// immediately; `limit` bounds the wait when a listener is too busy to accept.
[[nodiscard]] ProbeResult probeTcp(const std::string& ip, std::uint16_t port,
                                   std::chrono::milliseconds limit);

class EmbeddedServer {
  public:
    // Receives what the server starter reports: one line each time what it found changes, and
    // the embedded server's own log lines (from the server's threads).
    using Report =
        std::function<void(engine::LogLevel, const std::string& tag, const std::string& line)>;
    // Reports to the engine's log when `report` is empty.
    explicit EmbeddedServer(Report report = {});
    // Removes the hook if this object installed it, then stops the server.
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Makes prepare() the room client's before-connect hook, for as long as this object lives.
    void installAsConnectHook();

    // Run before a connection attempt to `url`. When the URL names this machine's loopback and
    // nothing answers there, starts the room server on that address with the defaults of
    // trelline-server, on its own threads. Reports one line when what it found differs from the
    // last time: "started a room server in this program on URL", "using the room server at URL",
    // or (a warning) "cannot start a room server on URL: WHY" when the address is taken by
    // something that does not answer. Nothing is probed while this object's server runs.
    void prepare(const std::string& url);

    [[nodiscard]] bool isRunning() const;
    // The port of the running server; 0 when none runs.
    [[nodiscard]] std::uint16_t port() const;
    // Stops the server (its clients see it close). Safe to call when none runs.
    void stop();

  private:
    void reportOnce(engine::LogLevel level, const std::string& line);

    Report report_;
    bool hookInstalled_ = false;
    std::unique_ptr<trelline::server::Server> server_;
    std::string serverUrl_;   // the URL the running server was started for
    std::string lastReport_;  // the last line reported, to report changes only
};

}  // namespace host

#pragma once

#include <cstdint>
#include <memory>

#include "trelline/server/Settings.h"

namespace trelline::server {

class TlsSupport;

// The matchmaking room server, embeddable in any process. It runs on its own threads between
// start() and stop(); the caller's thread is never used for I/O.
class Server {
  public:
    // `tls`: the TLS implementation encrypted connections are made with (it must outlive the
    // server), needed only when the settings name a certificate; without one, such settings make
    // start() throw rather than serve plain ws://.
    explicit Server(Settings settings, const TlsSupport* tls = nullptr);
    ~Server();  // stops the server if it runs
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds, starts listening and returns the port in use (the chosen one for port 0); also
    // starts serving the web root when the settings name one. Throws std::runtime_error with a
    // readable message when the address cannot be used, the web root is not a folder, or the
    // TLS files cannot be used (or are named to a server without TLS); it then listens nowhere.
    std::uint16_t start();

    // Closes every connection (clients see the server close), waits up to about two seconds for
    // them to go, then stops the threads. Safe to call twice; not from a server thread.
    void stop();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] std::uint16_t port() const;
    // The port the web root is served on (Settings::webRoot), 0 when none is.
    [[nodiscard]] std::uint16_t webPort() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace trelline::server

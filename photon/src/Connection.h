#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TransportEvent.h"
#include "trelline/photon/ServerUrl.h"

namespace ExitGames::LoadBalancing::detail {

struct TlsModule;  // TlsModule.h

// One WebSocket link at a time to the room server, driven by poll() on the caller's thread: all
// I/O completes inside poll() and nothing runs in between (name resolution runs on the I/O
// library's helper thread but reports through poll() as well).
class Connection {
  public:
    Connection();
    // Desktop only: wss:// links come from the TLS module `findTlsModule` gives, asked on the
    // first wss:// open (the default: the process's module, tlsModule()).
    explicit Connection(std::function<TlsModule()> findTlsModule);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts resolving, connecting and the handshake. Any previous link is dropped silently.
    // Without a TLS module a wss:// link fails at once (a failed event saying why).
    void open(const trelline::photon::ParsedServerUrl& url);
    // Queues one binary frame. A droppable frame is dropped (false) while the outgoing queue
    // is backed up; any frame is refused (false) when the link is not open or the queue is full.
    bool send(std::vector<std::uint8_t> frame, bool droppable);
    // Starts the closing handshake; a closed event follows (also if it times out).
    void close();
    // Drops the link at once; no further events come from it.
    void abort();
    // Runs whatever I/O is ready, without waiting.
    void poll();
    // The oldest event not yet taken; false when there is none.
    bool takeEvent(TransportEvent& event);

    [[nodiscard]] bool hasLink() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ExitGames::LoadBalancing::detail

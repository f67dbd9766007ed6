#pragma once

#include <cstdint>
#include <vector>

#include "TransportEvent.h"

// The interface the connection drives a link through. Made of standard-library types only: the
// TLS module (photon/tls) implements it in a library of its own.
namespace ExitGames::LoadBalancing::detail {

// One attempt at a link, over plain TCP or TLS. It reports into the event queue it was made
// with; once dead, nothing it still completes is reported, so a dropped link stays quiet.
class Link {
  public:
    Link() = default;
    virtual ~Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Starts resolving, connecting and the handshakes.
    virtual void start() = 0;
    // Queues one frame (see Connection::send); false when it is refused.
    virtual bool enqueue(std::vector<std::uint8_t> frame, bool droppable) = 0;
    // Starts the closing handshake; a closed event follows.
    virtual void beginClose() = 0;
    // Ends the link at once, quietly.
    virtual void markDead() = 0;
    [[nodiscard]] virtual bool isDead() const = 0;
};

}  // namespace ExitGames::LoadBalancing::detail

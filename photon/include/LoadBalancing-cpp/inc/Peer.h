#pragma once

#include <memory>

#include "Common-cpp/inc/Object.h"
#include "Common-cpp/inc/Types.h"
#include "Common-cpp/inc/ValueObject.h"
#include "LoadBalancing-cpp/inc/RaiseEventOptions.h"

namespace ExitGames::LoadBalancing {

namespace detail {
class Connection;
}

// The connection to the room server: the WebSocket transport, the message encoding and the
// queue of what arrived. Client builds on it; a Peer is never used alone.
class Peer {
  public:
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Sends a custom event with one typed value as content to the receiver group of the room the
    // client is in. reliable events are always delivered, in order; unreliable ones may be
    // dropped when this client's or a receiver's outgoing queue is backed up, and the receiver
    // sees the flag as sent. Returns false, sending nothing, outside a room, while leaving, or
    // with options this layer does not offer; the reason goes to debugReturn.
    template <typename Ftype>
    requires Common::detail::Transportable<Ftype>
    bool opRaiseEvent(bool reliable, const Ftype& parameters, Common::nByte eventCode,
                      const RaiseEventOptions& options = RaiseEventOptions()) {
        return raiseEvent(reliable, Common::ValueObject<Ftype>(parameters), eventCode, options);
    }
    bool opRaiseEvent(bool reliable, const Common::Object& parameters, Common::nByte eventCode,
                      const RaiseEventOptions& options = RaiseEventOptions()) {
        return raiseEvent(reliable, parameters, eventCode, options);
    }

  protected:
    Peer();
    virtual ~Peer();

    [[nodiscard]] detail::Connection& connection() { return *connection_; }
    [[nodiscard]] const detail::Connection& connection() const { return *connection_; }

  private:
    virtual bool raiseEvent(bool reliable, const Common::Object& content, Common::nByte eventCode,
                            const RaiseEventOptions& options) = 0;

    std::unique_ptr<detail::Connection> connection_;
};

}  // namespace ExitGames::LoadBalancing

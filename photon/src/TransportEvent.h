#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ExitGames::LoadBalancing::detail {

// What happened on the wire since the last look.
struct TransportEvent {
    enum class Kind {
        opened,    // the WebSocket handshake completed
        received,  // one binary frame arrived (bytes)
        failed,    // the link broke or could not be opened (statusCode, reason); it is gone
        closed,    // a close asked for with close() has completed; the link is gone
    };
    Kind kind = Kind::failed;
    std::vector<std::uint8_t> bytes;
    int statusCode = 0;
    bool duringOpen = false;  // for failed: the link never opened
    std::string reason;
};

}  // namespace ExitGames::LoadBalancing::detail

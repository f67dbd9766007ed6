#pragma once
// The opening handshake of RFC 6455 seen from the server: the client's HTTP upgrade request in,
// the server's answer out. It runs on the connection's event loop like the frames after it, so
// plain and encrypted connections open the same way. No extension or subprotocol is offered.
#include <cstddef>
#include <string>
#include <string_view>

namespace trelline::server::ws {

// The longest request header read; a longer one is refused.
inline constexpr std::size_t kMaxRequestBytes = 8192;

struct Upgrade {
    enum class Outcome {
        incomplete,  // the header has not all come yet
        accepted,    // `response` switches to WebSocket; frames follow the request
        refused,     // `response` is an HTTP error; the connection ends after it
    };
    Outcome outcome = Outcome::incomplete;
    std::size_t requestBytes = 0;  // the request header's length, once complete
    std::string response;
    std::string host;           // accepted: the Host the client asked for
    std::string problem;        // refused: what was wrong, for the log
    bool notAnUpgrade = false;  // refused: a plain HTTP request (a browser at the wrong port)
};

// Reads the request at the front of everything received so far.
[[nodiscard]] Upgrade readUpgrade(std::string_view received);

// The answer to a plain HTTP request sent where TLS was expected (a ws:// client at a wss://
// server), in plain text.
[[nodiscard]] std::string tlsExpectedAnswer();

// A Sec-WebSocket-Key is 16 random bytes in base64: 22 characters of its alphabet and "==".
[[nodiscard]] bool isValidKey(std::string_view key);

// The Sec-WebSocket-Accept answer to a Sec-WebSocket-Key.
[[nodiscard]] std::string acceptKeyFor(std::string_view key);

}  // namespace trelline::server::ws

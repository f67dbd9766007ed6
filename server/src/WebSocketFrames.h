#pragma once
// The WebSocket framing (RFC 6455) of an accepted connection, seen from the server: masked client
// frames in, unmasked server frames out, no extensions. Violations are reported with the
// WebSocket error codes of the library that answers the opening handshake, so the log reads the
// same whichever side found the fault.
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace trelline::server::ws {

enum class Opcode : std::uint8_t {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xa,
};

// Close codes the server sends.
inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseGoingAway = 1001;
inline constexpr std::uint16_t kCloseProtocolError = 1002;
inline constexpr std::uint16_t kCloseBadPayload = 1007;
inline constexpr std::uint16_t kClosePolicyError = 1008;
inline constexpr std::uint16_t kCloseTooBig = 1009;
inline constexpr std::uint16_t kCloseTryAgainLater = 1013;

// The longest header a server frame can have: two bytes and a 64-bit length.
inline constexpr std::size_t kMaxHeaderBytes = 10;

// Writes the header of a final, unmasked frame of `payloadBytes` into `out` and returns its
// length.
std::size_t writeHeader(Opcode opcode, std::size_t payloadBytes,
                        std::uint8_t (&out)[kMaxHeaderBytes]);

// A close frame's payload: the code, then at most 123 bytes of the reason.
std::vector<std::uint8_t> closePayload(std::uint16_t code, std::string_view reason);

// What one complete piece of input is.
struct Inbound {
    enum class Kind { none, message, ping, pong, close };
    Kind kind = Kind::none;
    bool text = false;                      // a message: sent as text
    std::span<const std::uint8_t> payload;  // unmasked; valid until the next call
    std::uint16_t closeCode = 0;            // a close frame: its code, 0 when it had none
};

// Reads the client's frames: data frames joined into messages (their fragments may have control
// frames between them), control frames as they come. Payloads are unmasked in place.
class FrameReader {
  public:
    explicit FrameReader(std::size_t maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}

    // Takes the next complete piece from the front of data[0, size), and sets `used` to the
    // bytes it took: whole frames only, also when kind is none (fragments joined so far, or an
    // incomplete frame). A violation sets `error` to a WebSocket error (message_too_big for a
    // message over the limit), as soon as the offending frame's header is complete.
    Inbound next(std::uint8_t* data, std::size_t size, std::size_t& used,
                 boost::system::error_code& error);

    // The bytes the frame at the front of data[0, size) takes, header included, once its header
    // is complete (0 before); for sizing the input buffer. Never more than the limit allows plus
    // a header, since a longer frame is refused when its header is read.
    [[nodiscard]] static std::size_t frameBytes(const std::uint8_t* data, std::size_t size);

    // Every complete frame taken so far, of any kind: data, fragments (empty ones too) and
    // control frames. The rate limit counts frames, not only messages, so a client cannot keep
    // the server busy with frames that never become a message.
    [[nodiscard]] std::uint64_t framesTaken() const { return framesTaken_; }

  private:
    std::size_t maxMessageBytes_;
    std::uint64_t framesTaken_ = 0;
    bool inMessage_ = false;  // a fragmented message is open
    bool messageText_ = false;
    std::vector<std::uint8_t> fragments_;
};

}  // namespace trelline::server::ws

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "WebSocketFrames.h"

namespace trelline::server {

// The frames waiting for one connection's socket, back to back in one buffer so a single send
// takes all of them. It keeps where each frame ends, for the queue limit (counted in message
// payload bytes, as the settings say) and for dropping what has not started to go out.
class Outbox {
  public:
    // Appends one frame. `counted`: the payload counts against the queue limit (messages do,
    // control frames do not).
    void append(ws::Opcode opcode, std::span<const std::uint8_t> payload, bool counted);
    // Appends bytes that are no frame (the answer to the opening handshake); not counted.
    void appendRaw(std::span<const std::uint8_t> bytes);

    [[nodiscard]] bool empty() const { return head_ == bytes_.size(); }
    // Everything not yet handed to the socket.
    [[nodiscard]] std::span<const std::uint8_t> pending() const {
        return {bytes_.data() + head_, bytes_.size() - head_};
    }
    // The socket took `n` bytes of pending().
    void consume(std::size_t n);
    // Payload bytes of the counted frames not completely handed over.
    [[nodiscard]] std::size_t queuedPayloadBytes() const { return queuedPayload_; }
    // Drops every frame not begun; one partly handed over stays, or the stream would break.
    void dropUnstarted();
    void clear();

  private:
    // Moves out the frames already sent once they take most of the buffer.
    void compact();

    struct Mark {
        std::size_t end;      // offset in bytes_ just past the frame
        std::size_t counted;  // its payload bytes when counted, else 0
    };

    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
    std::vector<Mark> marks_;
    std::size_t firstMark_ = 0;  // the first frame not completely handed over
    std::size_t queuedPayload_ = 0;
};

}  // namespace trelline::server

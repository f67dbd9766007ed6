/*
 * Decodes the client's masked frames inside the caller's buffer and builds headers and close
 * payloads for outgoing ones. FrameReader::next walks the buffer from `used`, judging each header
 * before it waits for the payload, then returns a control frame or whole message, or gathers a
 * fragment and loops. The open message lives in the reader between calls, so its fragments may
 * arrive over many reads. The caller must drop the `used` bytes before calling again: they are
 * already unmasked, and a second pass would scramble them.
 */
#include "WebSocketFrames.h"

#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <limits>

#include "trelline/wire/Utf8.h"

namespace trelline::server::ws {

using boost::beast::websocket::error;

namespace {

// The codes RFC 6455 lets a peer send: the defined ones and everything from 3000 up.
bool isValidCloseCode(std::uint16_t code) {
    // 1004 to 1006 and 1014 to 2999 fall through both ranges and are refused.
    if (code >= 1000 && code <= 1003) return true;
    if (code >= 1007 && code <= 1013) return true;
    return code >= 3000;
}

// The returned kind is none, as when more bytes are needed, so callers must look at `ec` to tell
// the two apart.
Inbound refuse(boost::system::error_code& ec, error e) {
    ec = e;
    return {};
}

bool isReserved(std::uint8_t opcode) {
    return (opcode >= 0x3 && opcode <= 0x7) || opcode >= 0xb;
}

void unmask(std::uint8_t* payload, std::size_t size, const std::uint8_t* key) {
    for (std::size_t i = 0; i < size; ++i) payload[i] ^= key[i % 4];
}

}  // namespace

std::size_t writeHeader(Opcode opcode, std::size_t payloadBytes,
                        std::uint8_t (&out)[kMaxHeaderBytes]) {
    out[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
    // Lengths up to 125 fit the second byte, where 126 and 127 announce a longer field: 300
    // becomes 126, 0x01, 0x2c.
    if (payloadBytes < 126) {
        out[1] = static_cast<std::uint8_t>(payloadBytes);
        return 2;
    }
    if (payloadBytes <= 0xffff) {
        out[1] = 126;
        out[2] = static_cast<std::uint8_t>(payloadBytes >> 8);
        out[3] = static_cast<std::uint8_t>(payloadBytes);
        return 4;
    }
    out[1] = 127;
    // Most significant byte first: 65536 gives 0, 0, 0, 0, 0, 1, 0, 0. Widening to 64 bits keeps
    // the shift by 56 defined where size_t has 32.
    for (int i = 0; i < 8; ++i)
        out[2 + i] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(payloadBytes) >> (8 * (7 - i)));
    return 10;
}

std::vector<std::uint8_t> closePayload(std::uint16_t code, std::string_view reason) {
    // With the two code bytes this makes 125, the most a control frame may carry.
    const auto kept = reason.substr(0, 123);
    std::vector<std::uint8_t> payload(2 + kept.size());
    payload[0] = static_cast<std::uint8_t>(code >> 8);
    payload[1] = static_cast<std::uint8_t>(code);
    std::copy(kept.begin(), kept.end(), payload.begin() + 2);
    return payload;
}

std::size_t FrameReader::frameBytes(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t length7 = data[1] & 0x7f;
    const std::size_t extra = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
    const std::size_t header = 2 + extra + ((data[1] & 0x80) != 0 ? 4 : 0);
    if (size < header) return 0;
    std::uint64_t length = length7;
    if (extra != 0) {
        length = 0;
        for (std::size_t i = 0; i < extra; ++i) length = length << 8 | data[2 + i];
    }
    // The sum would wrap to a small number here, so the largest size stands for a frame that
    // cannot fit.
    if (length > std::numeric_limits<std::size_t>::max() - header)
        return std::numeric_limits<std::size_t>::max();
    return header + static_cast<std::size_t>(length);
}

Inbound FrameReader::next(std::uint8_t* data, std::size_t size, std::size_t& used,
                          boost::system::error_code& ec) {
    used = 0;
    ec = {};
    for (;;) {
        std::uint8_t* frame = data + used;
        const std::size_t available = size - used;
        // Too few bytes is no error: `ec` stays clear, and `used` keeps what earlier fragments in
        // this call took.
        if (available < 2) return {};
        const bool fin = (frame[0] & 0x80) != 0;
        const bool reservedBits = (frame[0] & 0x70) != 0;
        const std::uint8_t opcode = frame[0] & 0x0f;
        const bool masked = (frame[1] & 0x80) != 0;
        const std::uint8_t length7 = frame[1] & 0x7f;
        const std::size_t extra = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        const std::size_t header = 2 + extra + (masked ? 4 : 0);
        if (available < header) return {};

        const bool isData = opcode == static_cast<std::uint8_t>(Opcode::text) ||
                            opcode == static_cast<std::uint8_t>(Opcode::binary);
        const bool isContinuation = opcode == static_cast<std::uint8_t>(Opcode::continuation);
        if (isData) {
            if (inMessage_) return refuse(ec, error::bad_data_frame);
            if (reservedBits) return refuse(ec, error::bad_reserved_bits);
        } else if (isContinuation) {
            if (!inMessage_) return refuse(ec, error::bad_continuation);
            if (reservedBits) return refuse(ec, error::bad_reserved_bits);
        } else {
            if (isReserved(opcode)) return refuse(ec, error::bad_opcode);
            if (!fin) return refuse(ec, error::bad_control_fragment);
            // The 7-bit field is enough: 126 and 127 both mean an extended length, which a control
            // frame may not have.
            if (length7 > 125) return refuse(ec, error::bad_control_size);
            if (reservedBits) return refuse(ec, error::bad_reserved_bits);
        }
        if (!masked) return refuse(ec, error::bad_unmasked_frame);

        std::uint64_t length = length7;
        if (extra != 0) {
            length = 0;
            for (std::size_t i = 0; i < extra; ++i) length = length << 8 | frame[2 + i];
            // A length must use its shortest form: 100 sent as 126, 0, 100 is refused.
            if ((extra == 2 && length < 126) || (extra == 8 && length < 65536))
                return refuse(ec, error::bad_size);
        }
        if (isData || isContinuation) {
            const std::uint64_t before = isContinuation ? fragments_.size() : 0;
            // Testing `length` first keeps the subtraction from wrapping. With a limit of 1000 and
            // 900 bytes gathered, a fragment of 100 passes and one of 101 is refused.
            if (length > maxMessageBytes_ || before > maxMessageBytes_ - length)
                return refuse(ec, error::message_too_big);
        }
        const auto payloadBytes = static_cast<std::size_t>(length);
        // Nothing has been changed yet, so the next call can read this frame again from its
        // header.
        if (available - header < payloadBytes) return {};

        std::uint8_t* payload = frame + header;
        // The key is the header's last four bytes; they exist because unmasked frames were refused
        // above.
        unmask(payload, payloadBytes, frame + header - 4);
        used += header + payloadBytes;
        ++framesTaken_;
        const std::span<const std::uint8_t> bytes(payload, payloadBytes);

        switch (static_cast<Opcode>(opcode)) {
            case Opcode::ping:
                return {Inbound::Kind::ping, false, bytes, 0};
            case Opcode::pong:
                return {Inbound::Kind::pong, false, bytes, 0};
            case Opcode::close: {
                if (payloadBytes == 0) return {Inbound::Kind::close, false, bytes, 0};
                if (payloadBytes == 1) return refuse(ec, error::bad_close_size);
                // The code comes high byte first: 0x03, 0xe8 is 1000.
                const auto code = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
                if (!isValidCloseCode(code)) return refuse(ec, error::bad_close_code);
                const std::string_view reason(reinterpret_cast<const char*>(payload + 2),
                                              payloadBytes - 2);
                if (!wire::isValidUtf8(reason)) return refuse(ec, error::bad_close_payload);
                return {Inbound::Kind::close, false, bytes, code};
            }
            default:
                break;
        }
        // An unfragmented message is returned without copying, as a view into the caller's buffer,
        // which must stay unchanged while the payload is in use.
        if (isData && fin) return {Inbound::Kind::message, opcode == 0x1, bytes, 0};
        if (isData) {
            inMessage_ = true;
            messageText_ = opcode == 0x1;
            // Replaces the previous message's bytes, which were left in place because the returned
            // payload pointed at them. The type is kept as well, since continuation frames do not
            // repeat it.
            fragments_.assign(bytes.begin(), bytes.end());
            continue;
        }
        fragments_.insert(fragments_.end(), bytes.begin(), bytes.end());
        if (!fin) continue;
        inMessage_ = false;
        return {Inbound::Kind::message, messageText_, fragments_, 0};
    }
}

}  // namespace trelline::server::ws

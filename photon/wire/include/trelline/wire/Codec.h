#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "trelline/wire/Messages.h"
#include "trelline/wire/Utf8.h"

// MessagePack encoding of the messages. Decoding never trusts its input: anything that is not
// exactly one well-formed message of the expected direction (wrong types, numbers out of range,
// invalid UTF-8, trailing bytes, oversized lists or texts) is a DecodeError, never an exception.
namespace trelline::wire {

using Bytes = std::vector<std::uint8_t>;

// Upper bounds that hold for every message, whatever the frame size limit.
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr std::size_t kMaxListEntries = 256;

struct DecodeError {
    std::string reason;
    // The frame is a sound message but for the typed value inside an event (RaiseEvent or
    // CustomEvent): the receiver may drop that one event and keep the connection. A value one
    // side writes and the other cannot read must cost the event, not the conversation.
    bool eventContentOnly = false;
};

template <typename Message>
using Decoded = std::variant<Message, DecodeError>;

[[nodiscard]] Bytes encode(const ClientMessage& message);
[[nodiscard]] Bytes encode(const ServerMessage& message);
// The same bytes into `out`, replacing what it held but keeping its capacity, so a caller that
// reuses one buffer encodes without allocating.
void encodeInto(const ServerMessage& message, Bytes& out);

[[nodiscard]] Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> frame);
[[nodiscard]] Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> frame);

// One typed value alone (as inside RaiseEvent and CustomEvent).
[[nodiscard]] Bytes encodeValue(const Value& value);
[[nodiscard]] Decoded<Value> decodeValue(std::span<const std::uint8_t> bytes);

}  // namespace trelline::wire

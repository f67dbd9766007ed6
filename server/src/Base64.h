#pragma once
// Base64 (RFC 4648, the standard alphabet with '=' padding), as the WebSocket opening handshake
// uses it for its key and its answer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelline::server {

[[nodiscard]] std::string base64Encode(std::span<const std::uint8_t> data);

// The bytes `text` encodes, or nothing when it is not base64: a length that is not a multiple of
// four, a character outside the alphabet, or '=' anywhere but as the last one or two. The unused
// low bits of the last character before the padding are not checked.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace trelline::server

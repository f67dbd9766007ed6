#pragma once
// SHA-1 (FIPS 180-4), for the one place the WebSocket standard asks for it: the answer to the
// opening handshake's key. Not for anything that needs a secure hash.
#include <array>
#include <cstdint>
#include <string_view>

namespace trelline::server {

using Sha1Digest = std::array<std::uint8_t, 20>;

[[nodiscard]] Sha1Digest sha1(std::string_view data);

}  // namespace trelline::server

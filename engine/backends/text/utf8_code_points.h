#pragma once
// UTF-8 text as code points, the way a text shaper reads it: the text ends at its first NUL, and
// a byte that does not start a well-formed character (a stray continuation byte, an overlong or
// cut-short sequence, a surrogate, a value past U+10FFFF) becomes one U+FFFD and decoding goes
// on with the next byte. Always ends, whatever the bytes.
#include <string_view>
#include <vector>

namespace engine::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::vector<char32_t> decodeUtf8(std::string_view text);

}  // namespace engine::text

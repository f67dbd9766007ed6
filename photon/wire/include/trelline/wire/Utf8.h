#pragma once
// UTF-8 reading and writing shared by the wire format, which refuses malformed text, and the
// client's wide strings, which replace it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trelline::wire {

// The code point whose encoding starts at byte `at` of text (at < text.size()), and its length in
// bytes; nothing when the sequence there is malformed, overlong, a surrogate or past U+10FFFF.
struct CodePoint {
    char32_t value;
    std::size_t length;
};
[[nodiscard]] std::optional<CodePoint> decodeUtf8At(std::string_view text, std::size_t at);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view text);

// Appends the UTF-8 encoding of cp; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace trelline::wire

/*
 * Decodes UTF-8 in one pass, choosing the sequence length by the lead byte. Each round starts out
 * as a replacement character one byte long, and only a fully checked sequence overwrites both, so
 * every round moves forward.
 */
#include "utf8_code_points.h"

namespace engine::text {

namespace {
bool continuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}
}  // namespace

std::vector<char32_t> decodeUtf8(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    while (at < text.size()) {
        const unsigned char lead = byte(at);
        // Bytes after the lead; each branch checks this before it reads a continuation byte.
        const std::size_t left = text.size() - at - 1;
        char32_t c = kReplacementCharacter;
        std::size_t length = 1;
        if (lead < 0x80u) {
            c = lead;
        } else if (lead >= 0xC2u && lead <= 0xDFu) {
            // Leads C0 and C1 could only begin overlong forms, so they match no branch. C3 A9
            // gives 3 << 6 | 0x29, which is U+00E9.
            if (left >= 1 && continuation(byte(at + 1))) {
                c = (lead & 0x1Fu) << 6 | (byte(at + 1) & 0x3Fu);
                length = 2;
            }
        } else if (lead >= 0xE0u && lead <= 0xEFu) {
            if (left >= 2 && continuation(byte(at + 1)) && continuation(byte(at + 2))) {
                const char32_t value =
                    (lead & 0x0Fu) << 12 | (byte(at + 1) & 0x3Fu) << 6 | (byte(at + 2) & 0x3Fu);
                // Refuses overlong forms and surrogates. ED A0 80 would be U+D800; the length
                // stays 1, so its three bytes become three replacement characters.
                if (value >= 0x800u && (value < 0xD800u || value > 0xDFFFu)) {
                    c = value;
                    length = 3;
                }
            }
        } else if (lead >= 0xF0u && lead <= 0xF4u) {
            if (left >= 3 && continuation(byte(at + 1)) && continuation(byte(at + 2)) &&
                continuation(byte(at + 3))) {
                const char32_t value = (lead & 0x07u) << 18 | (byte(at + 1) & 0x3Fu) << 12 |
                                       (byte(at + 2) & 0x3Fu) << 6 | (byte(at + 3) & 0x3Fu);
                // F4 90 80 80 would be 0x110000, just past the last code point.
                if (value >= 0x10000u && value <= 0x10FFFFu) {
                    c = value;
                    length = 4;
                }
            }
        }
        out.push_back(c);
        at += length;
    }
    return out;
}

}  // namespace engine::text

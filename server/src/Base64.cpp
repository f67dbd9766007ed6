/*
 * Converts between bytes and padded Base64 text by gathering 24 bits at a time, three bytes on one
 * side and four characters on the other. The encoder indexes the alphabet directly, and the
 * decoder uses a reverse table built from that same alphabet at compile time, so the two
 * directions cannot disagree.
 */
#include "Base64.h"

#include <array>
#include <cstddef>

namespace trelline::server {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real digit values stop at 63, so this marker cannot collide with one.
constexpr std::uint8_t kNotADigit = 0xFF;

// Each character's six bits, kNotADigit for every other byte ('=' included).
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotADigit);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return values;
}();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> data) {
    std::string out;
    // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16 |
                                    static_cast<std::uint32_t>(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // One or two leftover bytes sit at the top of the group with zeros below: the single byte
        // 77 gives digits 19 and 16, so "TQ==".
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (rest == 2) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // A non-empty length divisible by four is at least 4, so looking two characters back stays in
    // range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t digits = text.size() - padding;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        // Without the cast, a byte above 127 could become a negative index where char is signed.
        const std::uint8_t value = kDigitValues[static_cast<unsigned char>(text[i])];
        if (value == kNotADigit) return std::nullopt;
        group = group << 6 | value;
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // The last group's two or three digits hold one or two bytes.
    if (padding == 2) {
        // Two digits hold 12 bits, the low 4 of them filler: "TQ" gives 19 * 64 + 16 = 1232, and
        // 1232 >> 4 = 77.
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        // Three digits hold 18 bits, the low 2 of them filler.
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

}  // namespace trelline::server

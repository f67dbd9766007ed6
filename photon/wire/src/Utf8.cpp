/*
 * Converts between UTF-8 bytes and code points, one character at a time. Decoding is strict: a
 * malformed, cut off or overlong sequence gives no value, and validation walks a text with that
 * same decoder. Encoding reports no bad input but writes U+FFFD in its place.
 */
#include "trelline/wire/Utf8.h"

namespace trelline::wire {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
bool isScalarValue(char32_t cp) {
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}
}  // namespace

// Needs at < text.size(), as the lead byte is read unchecked.
std::optional<CodePoint> decodeUtf8At(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return CodePoint{lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    // With 3 bytes, at 1 and extra 2, 2 <= 2 refuses the cut off sequence.
    if (text.size() - at <= extra) return std::nullopt;
    // E2 82 AC: cp goes from 0x2 to 0x82 to 0x20AC.
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    // Smallest code point per count of extra bytes. C0 80 decodes to 0, below 0x80, so this
    // overlong form is refused.
    static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[extra] || !isScalarValue(cp)) return std::nullopt;
    return CodePoint{cp, extra + 1};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<CodePoint> point = decodeUtf8At(text, i);
        if (!point) return false;
        // The length is at least 1, so the loop always advances; an empty text is valid.
        i += point->length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (!isScalarValue(cp)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace trelline::wire

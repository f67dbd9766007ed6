/*
 * Reads a font's vertical metrics from the raw bytes of its file and scales them to whole pixels.
 * readFontMetrics finds the big-endian tables through Reader, whose number readers check no
 * bounds, so has or table must vouch for a range first. lineMetricsAt then takes the font units to
 * pixels in fixed-point arithmetic.
 */
#include "engine/font_metrics.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace engine {

namespace {

constexpr std::size_t kTableDirectory = 12;  // bytes before the first table record
constexpr std::size_t kTableRecord = 16;

struct Reader {
    const std::vector<unsigned char>& bytes;

    [[nodiscard]] bool has(std::size_t at, std::size_t count) const {
        // Subtracting keeps at + count from overflowing, and the first test keeps the subtraction
        // from wrapping.
        return at <= bytes.size() && count <= bytes.size() - at;
    }
    [[nodiscard]] std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
    }
    [[nodiscard]] std::int16_t s16(std::size_t at) const {
        return static_cast<std::int16_t>(u16(at));
    }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const {
        return (std::uint32_t{u16(at)} << 16) | u16(at + 2);
    }

    // Where table `tag` starts, when the file has it with at least `needed` bytes.
    [[nodiscard]] std::optional<std::size_t> table(std::string_view tag, std::size_t needed) const {
        if (!has(0, kTableDirectory)) return std::nullopt;
        const std::uint16_t tables = u16(4);
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t record = kTableDirectory + i * kTableRecord;
            if (!has(record, kTableRecord)) return std::nullopt;
            if (std::string_view(reinterpret_cast<const char*>(&bytes[record]), 4) != tag) continue;
            const std::size_t offset = u32(record + 8);
            const std::size_t length = u32(record + 12);
            // Both the length the record claims and the bytes really present must cover `needed`;
            // callers then read that far without further checks.
            if (length < needed || !has(offset, needed)) return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }
};

bool isFontFile(const Reader& reader) {
    if (!reader.has(0, 4)) return false;
    const std::uint32_t version = reader.u32(0);
    // TrueType outlines (1.0 or Apple's 'true'), or CFF outlines ('OTTO').
    return version == 0x00010000u || version == 0x74727565u || version == 0x4F54544Fu;
}

}  // namespace

std::optional<FontMetrics> readFontMetrics(const std::vector<unsigned char>& file) {
    const Reader reader{file};
    if (!isFontFile(reader)) return std::nullopt;
    // Each size asked for ends just past the last field read: unitsPerEm is the two bytes at 18,
    // the hhea descender the two at 6.
    const auto head = reader.table("head", 20);
    const auto hhea = reader.table("hhea", 8);
    if (!head || !hhea) return std::nullopt;
    FontMetrics metrics;
    metrics.unitsPerEm = reader.u16(*head + 18);
    // lineMetricsAt divides by this value.
    if (metrics.unitsPerEm == 0) return std::nullopt;
    metrics.ascender = reader.s16(*hhea + 4);
    metrics.descender = reader.s16(*hhea + 6);
    if (metrics.ascender == 0 && metrics.descender == 0) {
        if (const auto os2 = reader.table("OS/2", 78)) {
            metrics.ascender = reader.s16(*os2 + 68);
            metrics.descender = reader.s16(*os2 + 70);
            if (metrics.ascender == 0 && metrics.descender == 0) {
                // The last resort is the pair at 74 and 76. Both are unsigned and the second
                // counts downwards, hence the minus sign.
                metrics.ascender = reader.u16(*os2 + 74);
                metrics.descender = -static_cast<int>(reader.u16(*os2 + 76));
            }
        }
    }
    return metrics;
}

// FreeType's fixed-point arithmetic, so that the rounding at pixel boundaries is FreeType's own:
// 16.16 scales, 26.6 pixel values, products and quotients rounded half away from zero.
namespace {

std::int64_t divideFixed(std::int64_t a, std::int64_t b) {
    return (a * 65536 + b / 2) / b;  // both positive here
}

std::int64_t multiplyFixed(std::int64_t a, std::int64_t b) {
    const bool negative = (a < 0) != (b < 0);
    // Rounding works on magnitudes and the sign goes back on last, so -1.5 becomes -2 just as 1.5
    // becomes 2.
    const std::int64_t product = (std::abs(a) * std::abs(b) + 0x8000) >> 16;
    return negative ? -product : product;
}

// A 26.6 value rounded up to whole pixels.
int ceilingPixels(std::int64_t value) {
    // 65 gives 128 / 64 = 2. Division truncates towards zero, so a negative sum is floored by
    // hand: -130 gives -67, then -((67 + 63) / 64) = -2.
    const std::int64_t up = value + 63;
    return static_cast<int>(up >= 0 ? up / 64 : -((-up + 63) / 64));
}

}  // namespace

LineMetrics lineMetricsAt(const FontMetrics& font, int pixelSize) {
    if (font.unitsPerEm <= 0 || pixelSize <= 0) return {};
    const std::int64_t scale = divideFixed(std::int64_t{pixelSize} * 64, font.unitsPerEm);
    LineMetrics line;
    line.ascent = ceilingPixels(multiplyFixed(font.ascender, scale));
    // The height is rounded once from the full span, not summed from rounded parts. With 1000
    // units, 800 up, -200 down and 16 pixels, the ascent is 819 / 64, so 13, and the height 1024 /
    // 64, so 16.
    line.height = ceilingPixels(multiplyFixed(font.ascender - font.descender, scale));
    return line;
}

}  // namespace engine

#pragma once
// Bounds-checked reading of the OpenType layout tables (GSUB, GPOS) and the legacy kern table:
// big-endian numbers, glyph coverage, glyph classes, and the lookups a script's default language
// turns on for a set of features. Every read outside the table gives zero, so a cut-short or
// corrupt table changes no glyph instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace engine::text {

class TableReader {
  public:
    TableReader() = default;
    explicit TableReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    [[nodiscard]] std::uint16_t u16(std::size_t offset) const {
        if (!has(offset, 2)) return 0;
        return static_cast<std::uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
    }
    [[nodiscard]] std::int16_t s16(std::size_t offset) const {
        return static_cast<std::int16_t>(u16(offset));
    }
    [[nodiscard]] std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(u16(offset)) << 16 | u16(offset + 2);
    }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }

    // The table with this tag in an sfnt file's table directory; nothing when absent or cut short.
    [[nodiscard]] std::optional<TableReader> table(const char (&tag)[5]) const {
        const std::uint32_t wanted =
            static_cast<std::uint32_t>(tag[0]) << 24 | static_cast<std::uint32_t>(tag[1]) << 16 |
            static_cast<std::uint32_t>(tag[2]) << 8 | static_cast<std::uint32_t>(tag[3]);
        const std::uint16_t count = u16(4);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t record = 12 + std::size_t{16} * i;
            if (u32(record) != wanted) continue;
            const std::size_t offset = u32(record + 8);
            const std::size_t length = u32(record + 12);
            if (!has(offset, length)) return std::nullopt;
            return TableReader(bytes_.subspan(offset, length));
        }
        return std::nullopt;
    }

  private:
    std::span<const unsigned char> bytes_;
};

// The index of `glyph` in the coverage table at `offset`, or nothing when it is not covered.
std::optional<unsigned> coverageIndex(const TableReader& t, std::size_t offset, unsigned glyph);

// The class of `glyph` in the class definition at `offset`; zero for a glyph it does not list.
unsigned glyphClass(const TableReader& t, std::size_t offset, unsigned glyph);

inline constexpr std::uint32_t tagOf(const char (&tag)[5]) {
    return static_cast<std::uint32_t>(tag[0]) << 24 | static_cast<std::uint32_t>(tag[1]) << 16 |
           static_cast<std::uint32_t>(tag[2]) << 8 | static_cast<std::uint32_t>(tag[3]);
}

// Offsets (within the GSUB or GPOS table) of the subtables of one lookup, with extension
// subtables followed to the subtable they wrap.
struct Lookup {
    unsigned type = 0;
    std::vector<std::size_t> subtables;
};

// The lookups, in lookup-list order, that the default language of the first of `scripts` the
// table has turns on for any of `features` (and its required feature). `extensionType` is the
// table's extension lookup type (7 in GSUB, 9 in GPOS).
std::vector<Lookup> lookupsFor(const TableReader& t, std::initializer_list<std::uint32_t> scripts,
                               std::initializer_list<std::uint32_t> features,
                               unsigned extensionType);

}  // namespace engine::text

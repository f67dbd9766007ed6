/*
 * Moves neighbouring glyphs closer or further apart by adding scaled font values to placements the
 * caller has already filled with advances. The constructor picks one source for good: GPOS pair
 * adjustments if the kern feature has any, otherwise the legacy kern table. apply() then walks the
 * line once per GPOS lookup through pair(), or hands the whole line to legacyKern().
 */
#include "glyph_kerning.h"

#include <bit>

namespace engine::text {

namespace {
constexpr unsigned kPairAdjustment = 2;
constexpr unsigned kExtension = 9;

// The bytes of a value record of this format: two for each field present.
std::size_t valueRecordSize(unsigned format) {
    // Format 0x5 has two bits set, so its record takes 4 bytes.
    return std::size_t{2} * static_cast<std::size_t>(std::popcount(format & 0xFFu));
}

// Adds a value record's placement and advance (device tables are not applied).
void addValue(const TableReader& t, std::size_t at, unsigned format, UnitScale x, UnitScale y,
              GlyphPlacement& placement) {
    // Fields are stored in bit order and absent ones take no room, so the position moves on only
    // past those present.
    if (format & 0x1u) {
        placement.xOffset += x(t.s16(at));
        at += 2;
    }
    if (format & 0x2u) {
        placement.yOffset += y(t.s16(at));
        at += 2;
    }
    if (format & 0x4u) {
        placement.xAdvance += x(t.s16(at));
        at += 2;
    }
    if (format & 0x8u) placement.yAdvance += y(t.s16(at));
}
}  // namespace

GlyphKerning::GlyphKerning(const TableReader& font) {
    if (const auto gpos = font.table("GPOS")) {
        gpos_ = *gpos;
        lookups_ = lookupsFor(gpos_, {tagOf("DFLT"), tagOf("dflt"), tagOf("latn")}, {tagOf("kern")},
                              kExtension);
    }
    bool gposKerns = false;
    // A kern feature made up solely of other lookup types does not count, and the legacy table is
    // still used.
    for (const Lookup& lookup : lookups_) gposKerns = gposKerns || lookup.type == kPairAdjustment;
    if (const auto kern = font.table("kern"); kern && !gposKerns) {
        kern_ = *kern;
        useKernTable_ = true;
    }
}

bool GlyphKerning::pair(std::size_t subtable, const std::vector<unsigned>& glyphs, std::size_t at,
                        UnitScale x, UnitScale y, std::vector<GlyphPlacement>& placements,
                        bool& skipSecond) const {
    const TableReader& t = gpos_;
    // The tables hold 16-bit glyph numbers; the check also keeps out larger marker values.
    if (glyphs[at] > 0xFFFFu || glyphs[at + 1] > 0xFFFFu) return false;  // not glyphs of the font
    const auto index = coverageIndex(t, subtable + t.u16(subtable + 2), glyphs[at]);
    if (!index) return false;
    const unsigned format1 = t.u16(subtable + 4);
    const unsigned format2 = t.u16(subtable + 6);
    const std::size_t size1 = valueRecordSize(format1);
    const std::size_t size2 = valueRecordSize(format2);
    const unsigned second = glyphs[at + 1];
    std::optional<std::size_t> record;  // the pair's first value record
    // Format 1 lists pairs by glyph: each covered first glyph has a set sorted by second glyph,
    // searched by halving. An entry is the second glyph's number followed by both value records,
    // so with formats 0x4 and 0 the stride is 4 bytes.
    if (t.u16(subtable) == 1) {
        if (*index >= t.u16(subtable + 8)) return false;
        const std::size_t set = subtable + t.u16(subtable + 10 + std::size_t{2} * *index);
        const std::size_t stride = 2 + size1 + size2;
        unsigned low = 0;
        unsigned high = t.u16(set);
        while (low < high && !record) {
            const unsigned middle = (low + high) / 2;
            const std::size_t entry = set + 2 + stride * middle;
            const unsigned found = t.u16(entry);
            if (found == second)
                record = entry + 2;
            else if (found < second)
                low = middle + 1;
            else
                high = middle;
        }
    } else if (t.u16(subtable) == 2) {
        // Format 2 is a matrix of glyph classes, one row per first class. With 5 second classes
        // and 2-byte records, classes 2 and 3 land at 16 + 2 * (2 * 5 + 3) = 42 bytes into the
        // subtable.
        const unsigned class1 = glyphClass(t, subtable + t.u16(subtable + 8), glyphs[at]);
        const unsigned class2 = glyphClass(t, subtable + t.u16(subtable + 10), second);
        const unsigned class1Count = t.u16(subtable + 12);
        const unsigned class2Count = t.u16(subtable + 14);
        if (class1 >= class1Count || class2 >= class2Count) return false;
        record = subtable + 16 + (size1 + size2) * (std::size_t{class1} * class2Count + class2);
    }
    if (!record) return false;
    addValue(t, *record, format1, x, y, placements[at]);
    addValue(t, *record + size1, format2, x, y, placements[at + 1]);
    // Depends on the format and not on the values: a second record full of zeros still makes
    // apply() step past the second glyph.
    skipSecond = format2 != 0;
    // A matching pair counts as applied even when its values are zero, which stops later subtables
    // of the lookup from kerning it.
    return true;
}

void GlyphKerning::legacyKern(const std::vector<unsigned>& glyphs, UnitScale x,
                              std::vector<GlyphPlacement>& placements) const {
    const TableReader& t = kern_;
    if (t.u16(0) != 0) return;  // only the common version 0 table
    std::size_t subtable = 4;
    // The 14 bytes are the subtable's own header and the format 0 search header; the 6-byte pairs
    // follow them.
    for (unsigned n = 0; n < t.u16(2) && t.has(subtable, 14); ++n) {
        const std::size_t length = t.u16(subtable + 2);
        const unsigned coverage = t.u16(subtable + 4);
        // Format 0, horizontal, kerning values (not minimums), not cross-stream.
        if ((coverage >> 8) == 0 && (coverage & 0x7u) == 0x1u) {
            const unsigned pairs = t.u16(subtable + 6);
            for (std::size_t at = 0; at + 1 < glyphs.size(); ++at) {
                if (glyphs[at] > 0xFFFFu || glyphs[at + 1] > 0xFFFFu) continue;
                // Left glyph in the high half, right in the low, the order the pairs are sorted
                // in, so one 32-bit comparison covers both.
                const std::uint32_t key = glyphs[at] << 16 | glyphs[at + 1];
                unsigned low = 0;
                unsigned high = pairs;
                while (low < high) {
                    const unsigned middle = (low + high) / 2;
                    const std::size_t entry = subtable + 14 + std::size_t{6} * middle;
                    const std::uint32_t found = t.u32(entry);
                    if (found == key) {
                        // Shared between the two glyphs as a shaper does; their sum is the kern.
                        const int kern = x(t.s16(entry + 4));
                        // The shift rounds down, and the remainder goes to the second glyph so
                        // that nothing is lost: -75 splits into -38 and -37. The offset moves the
                        // second glyph's image by its share as well, so it is drawn the full 75
                        // closer.
                        const int first = kern >> 1;
                        placements[at].xAdvance += first;
                        placements[at + 1].xAdvance += kern - first;
                        placements[at + 1].xOffset += kern - first;
                        break;
                    }
                    if (found < key)
                        low = middle + 1;
                    else
                        high = middle;
                }
            }
        }
        // A zero length would read the same subtable again and add its kerning repeatedly.
        if (length == 0) break;
        subtable += length;
    }
}

void GlyphKerning::apply(const std::vector<unsigned>& glyphs, UnitScale x, UnitScale y,
                         std::vector<GlyphPlacement>& placements) const {
    if (glyphs.size() < 2) return;
    if (useKernTable_) {
        legacyKern(glyphs, x, placements);
        return;
    }
    for (const Lookup& lookup : lookups_) {
        if (lookup.type != kPairAdjustment) continue;
        std::size_t at = 0;
        while (at + 1 < glyphs.size()) {
            bool skipSecond = false;
            // The first subtable that applies settles the pair. Different lookups add up, since
            // each starts again from the beginning of the line.
            for (const std::size_t subtable : lookup.subtables) {
                if (pair(subtable, glyphs, at, x, y, placements, skipSecond)) break;
            }
            at += skipSecond ? 2 : 1;
        }
    }
}

}  // namespace engine::text

/*
 * Rewrites a line's glyph numbers using the font's GSUB lookups, which are gathered once on
 * construction. apply() runs the lookups in turn, each on the result of the one before, and asks
 * single() or ligature() at each position. Without a GSUB table there are no lookups and the
 * glyphs stay as they are.
 */
#include "glyph_substitution.h"

namespace engine::text {

namespace {
constexpr unsigned kSingle = 1;
constexpr unsigned kLigature = 4;
constexpr unsigned kExtension = 7;
}  // namespace

GlyphSubstitution::GlyphSubstitution(const TableReader& font) {
    const auto gsub = font.table("GSUB");
    if (!gsub) return;
    table_ = *gsub;
    lookups_ =
        lookupsFor(table_, {tagOf("DFLT"), tagOf("dflt"), tagOf("latn")},
                   {tagOf("rvrn"), tagOf("ltra"), tagOf("ltrm"), tagOf("ccmp"), tagOf("locl"),
                    tagOf("rlig"), tagOf("calt"), tagOf("clig"), tagOf("liga"), tagOf("rclt")},
                   kExtension);
}

bool GlyphSubstitution::single(std::size_t subtable, unsigned& glyph) const {
    const auto index = coverageIndex(table_, subtable + table_.u16(subtable + 2), glyph);
    if (!index) return false;
    const std::uint16_t format = table_.u16(subtable);
    if (format == 1) {
        // The signed delta wraps within 16 bits: glyph 10 with delta -3 becomes 7, and glyph 3
        // with delta -5 becomes 65534.
        glyph = (glyph + static_cast<unsigned>(table_.s16(subtable + 4))) & 0xFFFFu;
        return true;
    }
    if (format == 2 && *index < table_.u16(subtable + 4)) {
        glyph = table_.u16(subtable + 6 + std::size_t{2} * *index);
        return true;
    }
    return false;
}

bool GlyphSubstitution::ligature(std::size_t subtable, const std::vector<unsigned>& glyphs,
                                 std::size_t at, unsigned& replacement, std::size_t& length) const {
    if (table_.u16(subtable) != 1) return false;
    const auto index = coverageIndex(table_, subtable + table_.u16(subtable + 2), glyphs[at]);
    if (!index || *index >= table_.u16(subtable + 4)) return false;
    const std::size_t set = subtable + table_.u16(subtable + 6 + std::size_t{2} * *index);
    // The set's ligatures in the font's order of preference: the first that matches applies.
    for (unsigned i = 0; i < table_.u16(set) && table_.has(set + 2 + std::size_t{2} * i, 2); ++i) {
        const std::size_t entry = set + table_.u16(set + 2 + std::size_t{2} * i);
        const std::size_t components = table_.u16(entry + 2);
        // A count of zero would give a length of 0, and apply() would never move on.
        if (components == 0 || at + components > glyphs.size()) continue;
        bool matches = true;
        // The count includes the first glyph, already matched through the coverage table, so the
        // list starts at the second: a three-glyph ligature lists two.
        for (std::size_t c = 1; c < components && matches; ++c)
            matches = glyphs[at + c] == table_.u16(entry + 4 + 2 * (c - 1));
        if (!matches) continue;
        replacement = table_.u16(entry);
        length = components;
        return true;
    }
    return false;
}

void GlyphSubstitution::apply(std::vector<unsigned>& glyphs) const {
    for (const Lookup& lookup : lookups_) {
        if (lookup.type != kSingle && lookup.type != kLigature) continue;
        // Building a separate list keeps a lookup from matching its own output; a new ligature is
        // seen only by later lookups.
        std::vector<unsigned> out;
        out.reserve(glyphs.size());
        std::size_t at = 0;
        while (at < glyphs.size()) {
            unsigned glyph = glyphs[at];
            std::size_t length = 1;
            for (const std::size_t subtable : lookup.subtables) {
                const bool applied = lookup.type == kSingle
                                         ? single(subtable, glyph)
                                         : ligature(subtable, glyphs, at, glyph, length);
                if (applied) break;
            }
            out.push_back(glyph);
            // A ligature consumes all its components here, while a single substitution or no match
            // consumes one glyph.
            at += length;
        }
        glyphs = std::move(out);
    }
}

}  // namespace engine::text

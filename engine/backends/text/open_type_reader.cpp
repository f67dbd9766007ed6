/*
 * Looks glyphs up in the coverage and class tables of an OpenType layout table and gathers the
 * lookups that a script's default language turns on. All reading goes through the caller's
 * TableReader, which gives zero outside the table, so a wrong offset yields zeros and the loops
 * over long lists stop by asking has(). The two glyph searches share one binary search over range
 * records and rely on the records being sorted. Gathering lookups goes from script to language to
 * features, which only mark lookup numbers; a last pass turns the marks into subtable offsets
 * counted from the table's start.
 */
#include "open_type_reader.h"

#include <algorithm>

namespace engine::text {
namespace {

// Where the range record holding `glyph` starts among the `count` sorted six-byte records (first
// glyph, last glyph, value) from `records`, as coverage and class tables of format 2 keep them.
std::optional<std::size_t> rangeHolding(const TableReader& t, std::size_t records, unsigned count,
                                        unsigned glyph) {
    // The search keeps the half-open span [low, high). With ranges 10-19 and 30-39 and glyph 35,
    // middle is 1 and the result is records + 6; a count of zero skips the loop.
    unsigned low = 0;
    unsigned high = count;
    while (low < high) {
        const unsigned middle = (low + high) / 2;
        const std::size_t range = records + std::size_t{6} * middle;
        if (glyph < t.u16(range))
            high = middle;
        else if (glyph > t.u16(range + 2))
            low = middle + 1;
        else
            return range;
    }
    return std::nullopt;
}

}  // namespace

std::optional<unsigned> coverageIndex(const TableReader& t, std::size_t offset, unsigned glyph) {
    const std::uint16_t format = t.u16(offset);
    const std::uint16_t count = t.u16(offset + 2);
    if (format == 1) {
        unsigned low = 0;
        unsigned high = count;
        while (low < high) {
            const unsigned middle = (low + high) / 2;
            const unsigned found = t.u16(offset + 4 + std::size_t{2} * middle);
            if (found == glyph) return middle;
            if (found < glyph)
                low = middle + 1;
            else
                high = middle;
        }
    } else if (format == 2) {
        // A range's value is the coverage index of its first glyph, and the others follow on:
        // glyph 35 in a range 30-39 with value 10 gives 15.
        if (const auto range = rangeHolding(t, offset + 4, count, glyph))
            return t.u16(*range + 4) + (glyph - t.u16(*range));
    }
    return std::nullopt;
}

unsigned glyphClass(const TableReader& t, std::size_t offset, unsigned glyph) {
    const std::uint16_t format = t.u16(offset);
    if (format == 1) {
        const unsigned start = t.u16(offset + 2);
        const unsigned count = t.u16(offset + 4);
        // The start is compared first because the unsigned subtraction would wrap for a smaller
        // glyph. With start 40 and count 5, glyph 42 reads its class at offset + 10.
        if (glyph >= start && glyph - start < count)
            return t.u16(offset + 6 + std::size_t{2} * (glyph - start));
    } else if (format == 2) {
        if (const auto range = rangeHolding(t, offset + 4, t.u16(offset + 2), glyph))
            return t.u16(*range + 4);
    }
    return 0;
}

std::vector<Lookup> lookupsFor(const TableReader& t, std::initializer_list<std::uint32_t> scripts,
                               std::initializer_list<std::uint32_t> features,
                               unsigned extensionType) {
    const std::size_t scriptList = t.u16(4);
    const std::size_t featureList = t.u16(6);
    const std::size_t lookupList = t.u16(8);
    std::optional<std::size_t> script;
    // The caller's order decides, not the table's: the second script is looked for only when the
    // whole list lacks the first.
    for (const std::uint32_t wanted : scripts) {
        for (unsigned i = 0; i < t.u16(scriptList) && !script; ++i) {
            const std::size_t record = scriptList + 2 + std::size_t{6} * i;
            if (t.u32(record) == wanted) script = scriptList + t.u16(record + 4);
        }
        if (script) break;
    }
    // Each feature and each lookup taken once, and reads stop at the table's end, so a damaged
    // table costs no more than its size.
    std::vector<bool> lookupOn(t.u16(lookupList), false);
    // A zero offset means the script has no default language; nothing is then marked and the
    // result is empty.
    if (script && t.u16(*script) != 0) {
        const std::size_t language = *script + t.u16(*script);
        const unsigned featureCount = t.u16(featureList);
        const unsigned required = t.u16(language + 2);
        std::vector<bool> featureSeen(featureCount, false);
        const auto take = [&](unsigned feature, bool isRequired) {
            // Marked as seen before its tag is checked, so a feature listed many times is examined
            // once, whether it was wanted or not.
            if (feature >= featureCount || featureSeen[feature]) return;
            featureSeen[feature] = true;
            const std::size_t record = featureList + 2 + std::size_t{6} * feature;
            if (!isRequired &&
                std::find(features.begin(), features.end(), t.u32(record)) == features.end())
                return;
            const std::size_t table = featureList + t.u16(record + 4);
            for (unsigned j = 0; j < t.u16(table + 2); ++j) {
                const std::size_t at = table + 4 + std::size_t{2} * j;
                if (!t.has(at, 2)) break;
                if (const unsigned index = t.u16(at); index < lookupOn.size())
                    lookupOn[index] = true;
            }
        };
        // 0xFFFF stands for no required feature. It has to be taken before the listed ones: if it
        // were also listed, the tag check could refuse it there and leave it marked as seen.
        if (required != 0xFFFF) take(required, true);
        for (unsigned i = 0; i < t.u16(language + 4); ++i) {
            const std::size_t at = language + 6 + std::size_t{2} * i;
            if (!t.has(at, 2)) break;
            take(t.u16(at), false);
        }
    }
    constexpr std::size_t kMostSubtables = 1u << 16;  // far more than any real font has
    std::size_t subtables = 0;
    std::vector<Lookup> lookups;
    // Going by index gives lookup-list order and drops duplicates: features naming 5, 2 and again
    // 2 yield lookups 2 and 5.
    for (unsigned index = 0; index < lookupOn.size(); ++index) {
        if (!lookupOn[index]) continue;
        const std::size_t lookup = lookupList + t.u16(lookupList + 2 + std::size_t{2} * index);
        Lookup found;
        const unsigned declared = t.u16(lookup);
        found.type = declared;
        // The cap is shared by all the lookups; once it is reached, later ones are still returned,
        // but without subtables.
        for (unsigned j = 0; j < t.u16(lookup + 4) && subtables < kMostSubtables;
             ++j, ++subtables) {
            const std::size_t at = lookup + 6 + std::size_t{2} * j;
            if (!t.has(at, 2)) break;
            std::size_t subtable = lookup + t.u16(at);
            // Compared with the declared type, since found.type changes at the first wrapped
            // subtable and the next ones would then stay wrapped. The 32-bit offset counts from
            // the extension subtable, not from the lookup.
            if (declared == extensionType && t.u16(subtable) == 1) {
                found.type = t.u16(subtable + 2);
                subtable += t.u32(subtable + 4);
            }
            found.subtables.push_back(subtable);
        }
        lookups.push_back(std::move(found));
    }
    return lookups;
}

}  // namespace engine::text

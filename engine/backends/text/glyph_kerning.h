#pragma once
// Kerning between neighbouring glyphs: the pair adjustments of a font's GPOS 'kern' feature, or
// for a font without GPOS kerning its legacy kern table. Values are scaled from font units to
// 26.6 pixels one by one with a shaper's rounding, so lines land on the same pixels.
#include <cstdint>
#include <vector>

#include "open_type_reader.h"

namespace engine::text {

// A glyph's place in a line, in 26.6 pixels: its advance and its offset from the pen.
struct GlyphPlacement {
    int xAdvance = 0;
    int yAdvance = 0;
    int xOffset = 0;
    int yOffset = 0;  // upwards
};

// Font units to 26.6 pixels at one size: `scale` is the size's 26.6 pixels per em.
class UnitScale {
  public:
    UnitScale() = default;
    UnitScale(std::int64_t scale, int unitsPerEm)
        : multiplier_(unitsPerEm > 0 ? (scale << 16) / unitsPerEm : 0) {}
    [[nodiscard]] int operator()(int units) const {
        return static_cast<int>((units * multiplier_ + 32768) >> 16);
    }

  private:
    std::int64_t multiplier_ = 0;
};

class GlyphKerning {
  public:
    GlyphKerning() = default;
    // `font` is the whole font file.
    explicit GlyphKerning(const TableReader& font);
    // Adds the kerning of `glyphs` to their placements (one each).
    void apply(const std::vector<unsigned>& glyphs, UnitScale x, UnitScale y,
               std::vector<GlyphPlacement>& placements) const;

  private:
    // The pair (glyphs[at], glyphs[at + 1]) in one pair-adjustment subtable; true when it
    // applies, with `skipSecond` set when the second glyph was adjusted too.
    bool pair(std::size_t subtable, const std::vector<unsigned>& glyphs, std::size_t at,
              UnitScale x, UnitScale y, std::vector<GlyphPlacement>& placements,
              bool& skipSecond) const;
    void legacyKern(const std::vector<unsigned>& glyphs, UnitScale x,
                    std::vector<GlyphPlacement>& placements) const;

    TableReader gpos_;
    std::vector<Lookup> lookups_;
    TableReader kern_;  // used only when GPOS has no kerning
    bool useKernTable_ = false;
};

}  // namespace engine::text

#pragma once
// The glyph substitutions a font's GSUB table asks for in plain left-to-right text: single
// substitutions and ligatures ("fi") of the features a shaper turns on by default, in the
// default language of the default script. Contextual substitutions, which only change glyphs
// next to combining marks in the fonts we ship, are not applied.
#include <vector>

#include "open_type_reader.h"

namespace engine::text {

class GlyphSubstitution {
  public:
    GlyphSubstitution() = default;
    // `font` is the whole font file; a font without a GSUB table substitutes nothing.
    explicit GlyphSubstitution(const TableReader& font);
    void apply(std::vector<unsigned>& glyphs) const;

  private:
    bool single(std::size_t subtable, unsigned& glyph) const;
    // The ligature starting at glyphs[at], if one applies: its glyph and how many it replaces.
    bool ligature(std::size_t subtable, const std::vector<unsigned>& glyphs, std::size_t at,
                  unsigned& replacement, std::size_t& length) const;

    TableReader table_;
    std::vector<Lookup> lookups_;
};

}  // namespace engine::text

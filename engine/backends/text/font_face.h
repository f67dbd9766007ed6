#pragma once
// One font file opened once: its bytes read into memory with one read, one FreeType face over
// them, one FreeType size per pixel size, and the glyphs of each size cached as rendered.
//
// Sizes are set as a desktop text renderer sets them: the pixel size as points at 72 dpi, normal
// hinting, the line's ascent and height rounded up to whole pixels.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "glyph_kerning.h"
#include "glyph_substitution.h"

namespace engine::text {

// A glyph rendered anti-aliased at one size.
struct GlyphImage {
    int advance = 0;  // 26.6 pixels, hinted
    int left = 0;     // pixels from the pen to the bitmap's left edge
    int top = 0;      // pixels from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> alpha;  // rows x width coverage, 0..255
};

class FontFace {
  public:
    // The face of the font file at `path`; null with `error` set when it cannot be read or is no
    // font FreeType can use.
    static std::unique_ptr<FontFace> open(FT_Library library, const std::string& path,
                                          std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    struct SizeMetrics {
        int ascent = 0;  // whole pixels
        int height = 0;  // whole pixels
        UnitScale x;     // font units to 26.6 pixels
        UnitScale y;
    };
    // Null when FreeType cannot set the size.
    const SizeMetrics* size(int pixelSize);
    // The glyph of `index` at `pixelSize` (which size() has set); an empty glyph with no advance
    // when it cannot be loaded.
    const GlyphImage& glyph(int pixelSize, unsigned index);
    // The face's glyph for a code point; 0 (.notdef) when it has none.
    [[nodiscard]] unsigned glyphIndex(char32_t codePoint) const;
    [[nodiscard]] const GlyphSubstitution& substitution() const { return substitution_; }
    [[nodiscard]] const GlyphKerning& kerning() const { return kerning_; }

  private:
    FontFace() = default;
    struct Size {
        FT_Size handle = nullptr;
        SizeMetrics metrics;
        std::unordered_map<unsigned, GlyphImage> glyphs;
    };

    std::vector<unsigned char> bytes_;  // FreeType reads the face from here
    FT_Face face_ = nullptr;
    GlyphSubstitution substitution_;
    GlyphKerning kerning_;
    std::map<int, Size> sizes_;
};

}  // namespace engine::text

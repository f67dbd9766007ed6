#pragma once
// One line of left-to-right text laid out in a face at a pixel size, as a desktop text renderer
// lays it out: code points to glyphs (missing ones as the face's .notdef), ligatures, hinted
// advances with kerning, and a box around the glyphs' bitmaps that is at least the line's height
// and reaches the pen's end (so trailing spaces count).
#include <string_view>
#include <vector>

#include "font_face.h"

namespace engine::text {

struct PlacedGlyph {
    const GlyphImage* image;  // owned by the face's cache
    int x;                    // pixels from the box's left edge to the bitmap's
    int y;                    // pixels from the box's top edge to the bitmap's
};

struct LineLayout {
    int width = 0;
    int height = 0;
    std::vector<PlacedGlyph> glyphs;
};

// Nothing placed and a zero box when the face cannot be set to `pixelSize`.
LineLayout layoutLine(FontFace& face, int pixelSize, std::string_view text);

}  // namespace engine::text

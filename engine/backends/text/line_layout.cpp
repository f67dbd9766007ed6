#include "line_layout.h"

#include <algorithm>

#include "utf8_code_points.h"

namespace engine::text {

namespace {
// Characters a shaper shows as nothing: a space glyph with no advance.
bool defaultIgnorable(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

int floorPixels(int value) {
    return value >> 6;  // arithmetic: rounds towards minus infinity
}
}  // namespace

LineLayout layoutLine(FontFace& face, int pixelSize, std::string_view text) {
    LineLayout line;
    const FontFace::SizeMetrics* size = face.size(pixelSize);
    if (size == nullptr) return line;

    const std::vector<char32_t> codePoints = decodeUtf8(text);
    // A hidden character is marked with a number no glyph has, so that no substitution takes it
    // in; it is then shown as a space with no advance.
    constexpr unsigned kHidden = 0x10000;
    std::vector<unsigned> glyphs;
    glyphs.reserve(codePoints.size());
    const unsigned space = face.glyphIndex(U' ');
    for (const char32_t c : codePoints) {
        unsigned glyph = defaultIgnorable(c) ? kHidden : face.glyphIndex(c);
        if (glyph == 0 && c == 0x00A0) glyph = space;  // a no-break space looks like a space
        glyphs.push_back(glyph);
    }
    face.substitution().apply(glyphs);

    // Kerning pairs the glyphs on either side of a hidden character, as a shaper does.
    std::vector<unsigned> shown;
    std::vector<GlyphPlacement> shownPlacements;
    shown.reserve(glyphs.size());
    shownPlacements.reserve(glyphs.size());
    for (const unsigned glyph : glyphs) {
        if (glyph == kHidden) continue;
        shown.push_back(glyph);
        shownPlacements.push_back({.xAdvance = face.glyph(pixelSize, glyph).advance});
    }
    face.kerning().apply(shown, size->x, size->y, shownPlacements);
    std::vector<GlyphPlacement> placements(glyphs.size());
    for (std::size_t i = 0, next = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] != kHidden) placements[i] = shownPlacements[next++];
    }

    // Pen positions in 26.6 pixels, the box in whole pixels relative to the pen's start.
    int penX = 0;
    int penY = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    line.glyphs.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphImage& image = face.glyph(pixelSize, glyphs[i] == kHidden ? space : glyphs[i]);
        const int x = floorPixels(penX + placements[i].xOffset) + image.left;
        const int y = floorPixels(penY + size->ascent * 64 - placements[i].yOffset) - image.top;
        penX += placements[i].xAdvance;
        penY += placements[i].yAdvance;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + image.width);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y + image.rows);
        line.glyphs.push_back({&image, x, y});
    }
    maxX = std::max(maxX, floorPixels(penX));
    line.width = maxX - minX;
    line.height = std::max(maxY, size->height) - minY;  // glyphs above the line's top add rows
    for (PlacedGlyph& glyph : line.glyphs) {
        glyph.x -= minX;
        glyph.y -= minY;
    }
    return line;
}

}  // namespace engine::text

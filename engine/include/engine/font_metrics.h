#pragma once
// The vertical metrics of a TrueType or OpenType font file, read from its tables, and a line's
// ascent and height at a pixel size as FreeType-based text renderers (the desktop's,
// engine/backends/text) work them out. A backend whose platform measures text its own way (the
// browser's canvas rounds differently) uses these to lay lines out exactly as the desktop does.
#include <optional>
#include <vector>

namespace engine {

struct FontMetrics {
    int unitsPerEm = 0;
    int ascender = 0;   // font units above the baseline
    int descender = 0;  // font units below it, negative
};

// The head table's units per em and the ascender and descender FreeType takes: the hhea table's,
// or when both are zero the OS/2 table's typographic ones, or when those are zero too its Windows
// ones. Nothing for a file that is not such a font or is cut short.
std::optional<FontMetrics> readFontMetrics(const std::vector<unsigned char>& file);

struct LineMetrics {
    int ascent = 0;  // whole pixels from the line's top to its baseline
    int height = 0;  // whole pixels from the line's top to its bottom
};

// At `pixelSize` pixels to the em: ascent and height each rounded up to whole pixels.
LineMetrics lineMetricsAt(const FontMetrics& font, int pixelSize);

}  // namespace engine

/*
 * Paints the glyph images of a laid-out line into one coverage buffer. The images are borrowed
 * from the font face's cache, so the face must outlive the call.
 */
#include "line_coverage.h"

#include <algorithm>
#include <cstddef>

namespace engine::text {

std::vector<unsigned char> lineCoverage(const LineLayout& line) {
    if (line.width <= 0 || line.height <= 0) return {};
    const auto width = static_cast<std::size_t>(line.width);
    std::vector<unsigned char> coverage(width * static_cast<std::size_t>(line.height), 0);
    for (const PlacedGlyph& glyph : line.glyphs) {
        const GlyphImage& image = *glyph.image;
        // Clips in the image's own coordinates: a glyph at y -2 starts with its row 2. For one
        // wholly outside the box the range is empty and the loop does not run.
        const int firstRow = std::max(0, -glyph.y);
        const int lastRow = std::min(image.rows, line.height - glyph.y);
        const int firstColumn = std::max(0, -glyph.x);
        const int lastColumn = std::min(image.width, line.width - glyph.x);
        for (int row = firstRow; row < lastRow; ++row) {
            const unsigned char* from =
                image.alpha.data() +
                static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width);
            unsigned char* to = coverage.data() + static_cast<std::size_t>(glyph.y + row) * width +
                                static_cast<std::size_t>(glyph.x);
            for (int column = firstColumn; column < lastColumn; ++column)
                to[column] |= from[column];
        }
    }
    return coverage;
}

}  // namespace engine::text

#pragma once
// A laid-out line's pixels: each glyph's anti-aliased coverage at its place in the line's box,
// clipped to the box. Where glyphs overlap, their coverages are combined bit by bit (OR), as the
// desktop's earlier text renderer combined them, so lines look as they did.
#include <vector>

#include "line_layout.h"

namespace engine::text {

// line.height rows of line.width coverages (0..255), top row first.
std::vector<unsigned char> lineCoverage(const LineLayout& line);

}  // namespace engine::text

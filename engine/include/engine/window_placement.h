#pragma once

#include <array>
#include <cmath>

#include "engine/backend.h"
#include "engine/draw_list.h"

namespace engine {

// Where a drawn item goes in the window, by its anchor, position, flips and transform: one rule
// for every backend's painter, so the same frame of the same scene looks the same everywhere.

// A picture or text line `width` x `height` window pixels big.
struct WindowPlacement {
    Vec2 anchor;  // where the item's anchor point lands, in window pixels
    Vec2 centre;  // that point, from the box's top-left corner (window rows go down)
    bool flipX = false;
    bool flipY = false;
};

[[nodiscard]] inline WindowPlacement placeInWindow(const DrawItem& item, float width, float height,
                                                   const Viewport& viewport) {
    WindowPlacement placement;
    placement.flipX = (item.scaleX < 0.0f) != item.flippedX;
    placement.flipY = item.scaleY < 0.0f;
    placement.centre = {(placement.flipX ? 1.0f - item.anchor.x : item.anchor.x) * width,
                        (placement.flipY ? item.anchor.y : 1.0f - item.anchor.y) * height};
    placement.anchor = viewport.toWindow(item.position);
    return placement;
}

// A colour rectangle: its corners in window pixels (bottom-left, bottom-right, top-right,
// top-left of the node) and whether it stands upright, neither turned nor skewed.
struct WindowQuad {
    std::array<Vec2, 4> corners;
    bool upright = false;
};

[[nodiscard]] inline WindowQuad quadInWindow(const DrawItem& item, const Viewport& viewport) {
    constexpr float kAxisTolerance = 1e-6f;
    const Size size = item.size;
    WindowQuad quad;
    quad.corners = {viewport.toWindow(item.world.apply({0.0f, 0.0f})),
                    viewport.toWindow(item.world.apply({size.width, 0.0f})),
                    viewport.toWindow(item.world.apply({size.width, size.height})),
                    viewport.toWindow(item.world.apply({0.0f, size.height}))};
    quad.upright =
        std::fabs(item.world.b) < kAxisTolerance && std::fabs(item.world.c) < kAxisTolerance;
    return quad;
}

}  // namespace engine

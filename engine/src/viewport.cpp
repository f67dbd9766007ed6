#include <algorithm>

#include "engine/backend.h"

namespace engine {

Viewport Viewport::showAll(Size design, Size window) {
    Viewport viewport;
    viewport.designSize = design;
    // A degenerate size (a minimised window, no design size yet) maps one to one rather than by
    // zero.
    if (design.width <= 0.0f || design.height <= 0.0f || window.width <= 0.0f ||
        window.height <= 0.0f) {
        return viewport;
    }
    viewport.scale = std::min(window.width / design.width, window.height / design.height);
    viewport.offsetX = (window.width - design.width * viewport.scale) / 2.0f;
    viewport.offsetY = (window.height - design.height * viewport.scale) / 2.0f;
    return viewport;
}

Vec2 Viewport::toDesign(Vec2 windowPixel) const {
    return {(windowPixel.x - offsetX) / scale,
            designSize.height - (windowPixel.y - offsetY) / scale};
}

Vec2 Viewport::toWindow(Vec2 designPoint) const {
    return {offsetX + designPoint.x * scale, offsetY + (designSize.height - designPoint.y) * scale};
}

}  // namespace engine

/*
 * Replays a frame's draw list as canvas calls in list order, so later items cover earlier ones.
 * paint stores the viewport first, because the picture, text and rectangle helpers read it to get
 * from design units to device pixels. Each helper places its item with the shared window placement
 * code, puts unturned shapes on whole pixels and makes one drawing call. paint does not wait for
 * decoding and leaves out a picture that is not ready, so canPaint has to be asked beforehand.
 */
#include "web_painter.h"

#include <array>
#include <cmath>

#include "web_page_calls.h"

namespace engine::web {

namespace {

// Scales the product of two 0..255 values back to 0..255, with 127 added to round to nearest: 255
// leaves the other value as it is, and 128 with 128 gives 16511 / 255 = 64.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

float unit(std::uint8_t value) {
    return static_cast<float>(value) / 255.0f;
}

// The desktop's renderer puts an unturned box on whole pixels, its corner and its size cut to
// whole numbers (SDL's software renderer casts them); the same here keeps the same frame the same,
// and a picture drawn at its own size sharp instead of spread over two pixels.
void snapUnturned(float degrees, Vec2& anchor, Vec2& centre, float& width, float& height) {
    if (degrees != 0.0f) return;
    // Anchor minus centre is the box's top-left corner: 10.7 - 3.2 = 7.5 is cut to 7. The centre
    // can then be zero only because nothing turns around it.
    anchor = {std::trunc(anchor.x - centre.x), std::trunc(anchor.y - centre.y)};
    centre = {};
    width = std::trunc(width);
    height = std::trunc(height);
}

}  // namespace

bool Painter::canPaint(const DrawList& frame) {
    for (const DrawItem& item : frame.items()) {
        if (item.kind != DrawItem::Kind::Picture || item.opacity == 0 || item.picture.empty()) {
            continue;
        }
        // Asking also starts the load on first use. Unusable lets the frame through, or one broken
        // file would hold it back for good.
        if (pictures_.state(item.picture, nullptr) == PictureStore::State::Decoding) return false;
    }
    return true;
}

void Painter::paint(const DrawList& frame, const Viewport& viewport) {
    viewport_ = viewport;
    trelline_web_begin_frame(
        static_cast<int>(std::lround(viewport.offsetX)),
        static_cast<int>(std::lround(viewport.offsetY)),
        static_cast<int>(std::lround(viewport.designSize.width * viewport.scale)),
        static_cast<int>(std::lround(viewport.designSize.height * viewport.scale)));
    for (const DrawItem& item : frame.items()) {
        if (item.opacity == 0) continue;
        switch (item.kind) {
            case DrawItem::Kind::Picture:
                picture(item);
                break;
            case DrawItem::Kind::Text:
                text(item);
                break;
            case DrawItem::Kind::Rectangle:
                rectangle(item);
                break;
        }
    }
    trelline_web_end_frame();
}

void Painter::picture(const DrawItem& item) {
    if (item.picture.empty()) return;
    int id = 0;
    if (pictures_.state(item.picture, &id) != PictureStore::State::Ready) return;
    // Zeros stand for the whole picture. Both are sent because the page tests only the source
    // width and would miss a height of zero.
    const bool whole = item.source.width <= 0 || item.source.height <= 0;
    float width = item.size.width * std::fabs(item.scaleX) * viewport_.scale;
    float height = item.size.height * std::fabs(item.scaleY) * viewport_.scale;
    WindowPlacement at = placeInWindow(item, width, height, viewport_);
    snapUnturned(item.rotation, at.anchor, at.centre, width, height);
    trelline_web_draw_picture(id, item.source.x, item.source.y, whole ? 0 : item.source.width,
                              whole ? 0 : item.source.height, at.anchor.x, at.anchor.y, at.centre.x,
                              at.centre.y, width, height, item.rotation, at.flipX, at.flipY,
                              item.color.r, item.color.g, item.color.b, unit(item.opacity));
}

void Painter::text(const DrawItem& item) {
    // Laid out at the window's pixel size so letters stay sharp however the window is scaled.
    const int pixelSize = static_cast<int>(std::lround(item.fontSize * viewport_.scale));
    if (pixelSize <= 0 || item.text.empty()) return;
    const TextMeasurer::Line line = text_.line(item.font, pixelSize, item.text);
    const float scaleX = std::fabs(item.scaleX);
    const float scaleY = std::fabs(item.scaleY);
    // No viewport scale here: the line was measured at the window's pixel size, so a 20 unit font
    // at scale 1.5 is already laid out at 30.
    float width = static_cast<float>(line.width) * scaleX;
    float height = static_cast<float>(line.height) * scaleY;
    WindowPlacement at = placeInWindow(item, width, height, viewport_);
    snapUnturned(item.rotation, at.anchor, at.centre, width, height);
    trelline_web_draw_text(line.face, pixelSize, item.text.c_str(), line.originX,
                           static_cast<float>(line.baseline), at.anchor.x, at.anchor.y, at.centre.x,
                           at.centre.y, width, height, scaleX, scaleY, item.rotation, at.flipX,
                           at.flipY, item.textColor.r, item.textColor.g, item.textColor.b,
                           unit(multiply(item.textColor.a, item.opacity)));
}

void Painter::rectangle(const DrawItem& item) {
    const WindowQuad quad = quadInWindow(item, viewport_);
    const std::array<Vec2, 4>& corners = quad.corners;
    if (quad.upright) {
        // An upright rectangle, on whole pixels as the desktop's renderer fills it.
        const float left = std::trunc(std::fmin(corners[0].x, corners[2].x));
        const float top = std::trunc(std::fmin(corners[0].y, corners[2].y));
        // The size is cut separately from the corner: edges at 10.6 and 20.4 give left 10 and
        // width 9, so right is 19, not 20.
        const float right = left + std::trunc(std::fabs(corners[2].x - corners[0].x));
        const float bottom = top + std::trunc(std::fabs(corners[2].y - corners[0].y));
        trelline_web_fill_quad(left, top, right, top, right, bottom, left, bottom, item.color.r,
                               item.color.g, item.color.b, unit(item.opacity));
        return;
    }
    // Turned corners go unrounded, since cutting each one would bend the shape.
    trelline_web_fill_quad(corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x,
                           corners[2].y, corners[3].x, corners[3].y, item.color.r, item.color.g,
                           item.color.b, unit(item.opacity));
}

}  // namespace engine::web

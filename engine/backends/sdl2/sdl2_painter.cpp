/*
 * Draws a frame's items in list order, each over those before it, clipped to the design area's
 * place in the window. paint stores the renderer and viewport that the other methods read, so they
 * must run inside it. Pictures and text get a texture from their caches, set its colour and
 * opacity, and go through place; rectangles are filled directly from their corners.
 */
#include "sdl2_painter.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace engine::sdl2 {

namespace {

// Multiplies two values where 255 stands for 1, rounding to the nearest: 128 by 128 is (16384 +
// 127) / 255 = 64, and 255 leaves the other value unchanged.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

}  // namespace

void Painter::paint(SDL_Renderer* renderer, const DrawList& frame, const Viewport& viewport) {
    renderer_ = renderer;
    viewport_ = viewport;
    const SDL_Rect designArea{
        static_cast<int>(std::lround(viewport.offsetX)),
        static_cast<int>(std::lround(viewport.offsetY)),
        static_cast<int>(std::lround(viewport.designSize.width * viewport.scale)),
        static_cast<int>(std::lround(viewport.designSize.height * viewport.scale))};
    SDL_RenderSetClipRect(renderer, &designArea);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Names the pictures that will be drawn, by the same tests that the drawing makes below, so
    // the cache hears of them all before the first is asked for. A picture used twice is listed
    // twice.
    std::vector<std::string> shown;
    for (const DrawItem& item : frame.items()) {
        if (item.kind == DrawItem::Kind::Picture && item.opacity != 0 && !item.picture.empty())
            shown.push_back(item.picture);
    }
    pictures_.prepare(shown);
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
    // The clip is the renderer's state and would otherwise outlast this call.
    SDL_RenderSetClipRect(renderer, nullptr);
}

// Puts the texture's `centre`, a point measured from the box's top left corner, on the item's
// anchor in the window: anchor (100, 50) with centre (20, 10) puts the box at (80, 40). Rotation
// turns about that same point. `width` and `height` are already window pixels and not negative;
// mirroring comes only from the flips. A null `source` takes the whole texture.
void Painter::place(SDL_Texture* texture, const SDL_Rect* source, float width, float height,
                    const DrawItem& item) {
    const WindowPlacement at = placeInWindow(item, width, height, viewport_);
    const SDL_FPoint centre{at.centre.x, at.centre.y};
    const SDL_FRect box{at.anchor.x - centre.x, at.anchor.y - centre.y, width, height};
    const int flip = (at.flipX ? SDL_FLIP_HORIZONTAL : 0) | (at.flipY ? SDL_FLIP_VERTICAL : 0);
    if (item.rotation == 0.0f && flip == 0) {
        SDL_RenderCopyF(renderer_, texture, source, &box);
    } else {
        // SDL turns clockwise on screen, as the engine's angles do.
        SDL_RenderCopyExF(renderer_, texture, source, &box, static_cast<double>(item.rotation),
                          &centre, static_cast<SDL_RendererFlip>(flip));
    }
}

void Painter::picture(const DrawItem& item) {
    if (item.picture.empty()) return;
    bool opaque = false;
    SDL_Rect area{};
    SDL_Texture* texture = pictures_.texture(item.picture, &opaque, &area);
    if (texture == nullptr) return;
    // A picture without transparent pixels shown fully opaque is copied, not blended.
    SDL_SetTextureBlendMode(
        texture, opaque && item.opacity == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // A source with no width or no height stands for the whole picture.
    const SDL_Rect source{item.source.x, item.source.y, item.source.width, item.source.height};
    const bool whole = item.source.width <= 0 || item.source.height <= 0;
    // Colour, opacity and blend mode stay on the texture, which other items may share, so they are
    // set again for each item.
    SDL_SetTextureColorMod(texture, item.color.r, item.color.g, item.color.b);
    SDL_SetTextureAlphaMod(texture, item.opacity);
    // The picture's own area, not the whole texture, which may have spare rows below it.
    place(texture, whole ? &area : &source,
          item.size.width * std::fabs(item.scaleX) * viewport_.scale,
          item.size.height * std::fabs(item.scaleY) * viewport_.scale, item);
}

// The viewport's scale is already in the pixel size, so only the item's own scale is applied to
// the line's width and height: size 20 in a window scaled 1.5 is rendered at 30 pixels and not
// enlarged again.
void Painter::text(const DrawItem& item) {
    // Rendered at the window's pixel size so letters stay sharp however the window is scaled.
    const int pixelSize = static_cast<int>(std::lround(item.fontSize * viewport_.scale));
    if (pixelSize <= 0) return;
    const auto line = text_.render(item.font, pixelSize, item.text);
    if (!line) return;
    SDL_SetTextureColorMod(line->texture, item.textColor.r, item.textColor.g, item.textColor.b);
    SDL_SetTextureAlphaMod(line->texture, multiply(item.textColor.a, item.opacity));
    place(line->texture, nullptr, static_cast<float>(line->width) * std::fabs(item.scaleX),
          static_cast<float>(line->height) * std::fabs(item.scaleY), item);
}

// Upright rectangles take a plain fill; turned ones are drawn as triangles.
void Painter::rectangle(const DrawItem& item) {
    const WindowQuad quad = quadInWindow(item, viewport_);
    const std::array<Vec2, 4>& corners = quad.corners;
    if (quad.upright) {
        // Corners 0 and 2 are opposite each other but may come either way round, hence the minimum
        // and the absolute differences.
        const float left = std::fmin(corners[0].x, corners[2].x);
        const float top = std::fmin(corners[0].y, corners[2].y);
        const SDL_FRect box{left, top, std::fabs(corners[2].x - corners[0].x),
                            std::fabs(corners[2].y - corners[0].y)};
        SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b, item.opacity);
        SDL_RenderFillRectF(renderer_, &box);
        return;
    }
    // Without a texture the triangles take their colour from the vertices, and the opacity blends
    // through the draw blend mode set in paint.
    const SDL_Color colour{item.color.r, item.color.g, item.color.b, item.opacity};
    std::array<SDL_Vertex, 4> vertices{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        vertices[i] = SDL_Vertex{{corners[i].x, corners[i].y}, colour, {0.0f, 0.0f}};
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2; they cover the shape because
    // the corners follow its outline in order.
    constexpr std::array<int, 6> kTriangles{0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       kTriangles.data(), static_cast<int>(kTriangles.size()));
}

}  // namespace engine::sdl2

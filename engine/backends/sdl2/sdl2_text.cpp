/*
 * Measures lines of text and draws them into textures, which are cached by font path, pixel size
 * and text. Both measuring and rendering find a face, falling back to the default font, and lay
 * the line out the same way, so their sizes agree. A rendered line goes from glyph coverage to a
 * white surface to a blended texture. The cache owns the textures: they go when unused for long
 * enough, when the renderer changes or when the object is destroyed.
 */
#include "sdl2_text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "line_coverage.h"
#include "line_layout.h"

namespace engine::sdl2 {

namespace {
constexpr const char* kTag = "sdl2";
// A line not drawn for this many frames is dropped (two seconds at 60 frames per second).
constexpr std::uint64_t kLineLifetimeFrames = 120;

// The line as white pixels whose alpha is the glyphs' coverage: one texture for every colour.
SDL_Surface* drawLine(const text::LineLayout& line) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, line.width, line.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return nullptr;
    const std::vector<unsigned char> coverage = text::lineCoverage(line);
    const unsigned char* from = coverage.data();
    for (int row = 0; row < line.height; ++row) {
        // Each row starts from the surface's pitch, which may be wider than the line, while the
        // coverage is read straight on with no gaps. Coverage 128 becomes 0x80FFFFFF.
        auto* out =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                             static_cast<std::ptrdiff_t>(row) * surface->pitch);
        for (int column = 0; column < line.width; ++column)
            out[column] = static_cast<std::uint32_t>(*from++) << 24 | 0x00FFFFFFu;
    }
    return surface;
}
}  // namespace

// Without a started font library, face gives null, so measure returns an empty size and render
// nothing.
TextRenderer::TextRenderer(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {
    if (!fonts_.ready()) logError(kTag, fonts_.startError() + "; text is not shown");
}

TextRenderer::~TextRenderer() {
    dropLines();
}

void TextRenderer::dropLines() {
    for (auto& [key, cached] : lines_) SDL_DestroyTexture(cached.line.texture);
    lines_.clear();
}

// Textures belong to the renderer that made them, so a change empties the cache and lines are
// drawn again on demand; the same renderer keeps it.
void TextRenderer::setRenderer(SDL_Renderer* renderer) {
    if (renderer == renderer_) return;
    dropLines();
    renderer_ = renderer;
}

// Null with an empty error is passed on without logging.
text::FontFace* TextRenderer::open(const std::string& fontPath) {
    text::FontLibrary::Opened opened = fonts_.face(fontPath);
    if (opened.face == nullptr && !opened.error.empty()) {
        const bool isDefault = fontPath == defaultFont_;
        logError(kTag, "cannot open font '" + fontPath + "': " + opened.error +
                           (isDefault ? "; text without a usable font is not shown"
                                      : "; using the default face"));
    }
    return opened.face;
}

text::FontFace* TextRenderer::face(const std::string& fontPath) {
    if (!fonts_.ready()) return nullptr;
    // A bare name is one the resource search path did not resolve; the text node has said so.
    if (!fontPath.empty() && std::filesystem::path(fontPath).is_absolute()) {
        if (text::FontFace* found = open(fontPath)) return found;
    }
    return open(defaultFont_);
}

Size TextRenderer::measure(const std::string& fontPath, int pixelSize, const std::string& text) {
    text::FontFace* font = face(fontPath);
    if (font == nullptr) return {};
    const text::LineLayout line = text::layoutLine(*font, std::max(pixelSize, 1), text);
    return {static_cast<float>(line.width), static_cast<float>(line.height)};
}

// The texture in the returned Line stays the cache's: callers must not destroy it, nor keep it
// across later endFrame or setRenderer calls.
std::optional<TextRenderer::Line> TextRenderer::render(const std::string& fontPath, int pixelSize,
                                                       const std::string& text) {
    if (text.empty() || renderer_ == nullptr) return std::nullopt;
    LineKey key{fontPath, pixelSize, text};
    if (auto found = lines_.find(key); found != lines_.end()) {
        // Marks the line as used in this frame, which puts off its removal in endFrame.
        found->second.lastUsed = frame_;
        return found->second.line;
    }
    text::FontFace* font = face(fontPath);
    if (font == nullptr) return std::nullopt;
    const text::LineLayout layout = text::layoutLine(*font, std::max(pixelSize, 1), text);
    if (layout.width <= 0 || layout.height <= 0) return std::nullopt;  // nothing to show
    SDL_Surface* surface = drawLine(layout);
    if (surface == nullptr) {
        logError(kTag, "cannot render text '" + text + "': " + SDL_GetError());
        return std::nullopt;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    // The size is copied out before the surface is freed, and the surface goes whether or not the
    // texture was made.
    Line line{texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
        logError(kTag, std::string("cannot make a texture of a text: ") + SDL_GetError());
        return std::nullopt;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    lines_[key] = CachedLine{line, frame_};
    return line;
}

void TextRenderer::endFrame() {
    ++frame_;
    // The cache is swept only every 120th frame, so an unused line lives 120 to 239 frames: last
    // used at 0 it goes at 120, last used at 1 it is only 119 old then and stays until 240.
    if (frame_ % kLineLifetimeFrames != 0) return;
    std::erase_if(lines_, [this](const auto& entry) {
        if (frame_ - entry.second.lastUsed < kLineLifetimeFrames) return false;
        // The map entry holds a bare pointer, so the texture must be destroyed before the entry is
        // erased.
        SDL_DestroyTexture(entry.second.line.texture);
        return true;
    });
}

}  // namespace engine::sdl2

/*
 * Measures lines of text and renders them to textures with SDL_ttf, keeping both the opened faces
 * and the finished lines. A request goes through face(), which picks the wanted font or the
 * default, and open(), which opens each path and size once. render() stamps a line with the
 * current frame number whenever it is asked for, and endFrame() advances that number and uses the
 * stamps to drop old lines.
 */
#include "sdl2_text.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/log.h"

namespace engine::sdl2 {

namespace {
constexpr const char* kTag = "sdl2";
// A line not drawn for this many frames is dropped (two seconds at 60 frames per second).
constexpr std::uint64_t kLineLifetimeFrames = 120;
}  // namespace

TextRenderer::TextRenderer(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {
    // TTF_Init nests: every backend in a process takes and drops its own reference.
    ready_ = TTF_Init() == 0;
    if (!ready_)
        logError(kTag, std::string("cannot start SDL_ttf, text is not shown: ") + TTF_GetError());
}

// Fonts are closed before TTF_Quit, which may shut the library down, and TTF_Quit runs only to
// match a TTF_Init that succeeded.
TextRenderer::~TextRenderer() {
    dropLines();
    for (auto& [key, font] : faces_) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

void TextRenderer::dropLines() {
    for (auto& [key, cached] : lines_) SDL_DestroyTexture(cached.line.texture);
    lines_.clear();
}

// Textures belong to the renderer that made them, so a change empties the line cache. SDL frees a
// renderer's textures along with it, so the old renderer must still exist during this call. Faces
// do not depend on it and stay open.
void TextRenderer::setRenderer(SDL_Renderer* renderer) {
    if (renderer == renderer_) return;
    dropLines();
    renderer_ = renderer;
}

TTF_Font* TextRenderer::open(const std::string& fontPath, int pixelSize) {
    auto key = std::make_pair(fontPath, pixelSize);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    // Faces are kept by path and size but failures by path alone: a file that failed at size 20 is
    // not tried at size 30 either.
    if (unusable_.contains(fontPath)) return nullptr;
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), pixelSize);
    if (font == nullptr) {
        unusable_.insert(fontPath);
        const bool isDefault = fontPath == defaultFont_;
        logError(kTag, "cannot open font '" + fontPath + "': " + TTF_GetError() +
                           (isDefault ? "; text without a usable font is not shown"
                                      : "; using the default face"));
        return nullptr;
    }
    faces_[key] = font;
    return font;
}

TTF_Font* TextRenderer::face(const std::string& fontPath, int pixelSize) {
    if (!ready_) return nullptr;
    pixelSize = std::max(pixelSize, 1);
    // A bare name is one the resource search path did not resolve; the text node has said so.
    if (!fontPath.empty() && std::filesystem::path(fontPath).is_absolute()) {
        if (TTF_Font* font = open(fontPath, pixelSize)) return font;
    }
    return open(defaultFont_, pixelSize);
}

// Needs no renderer, so text can be measured before one is set.
Size TextRenderer::measure(const std::string& fontPath, int pixelSize, const std::string& text) {
    TTF_Font* font = face(fontPath, pixelSize);
    if (font == nullptr) return {};
    int width = 0;
    int height = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) return {};
    return {static_cast<float>(width), static_cast<float>(height)};
}

std::optional<TextRenderer::Line> TextRenderer::render(const std::string& fontPath, int pixelSize,
                                                       const std::string& text) {
    if (text.empty() || renderer_ == nullptr) return std::nullopt;
    // The key holds the font asked for, not the one used, so two fonts that both fall back to the
    // default get separate textures for the same text.
    LineKey key{fontPath, pixelSize, text};
    if (auto found = lines_.find(key); found != lines_.end()) {
        found->second.lastUsed = frame_;
        return found->second.line;
    }
    TTF_Font* font = face(fontPath, pixelSize);
    if (font == nullptr) return std::nullopt;
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) {
        logError(kTag, "cannot render text '" + text + "': " + TTF_GetError());
        return std::nullopt;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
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

// Old lines are looked for only every 120th frame. A line last used at frame 0 goes at frame 120;
// one last used at frame 1 is 119 frames old then and stays until frame 240. A line therefore
// outlives its last use by 120 to 239 frames.
void TextRenderer::endFrame() {
    ++frame_;
    if (frame_ % kLineLifetimeFrames != 0) return;
    std::erase_if(lines_, [this](const auto& entry) {
        if (frame_ - entry.second.lastUsed < kLineLifetimeFrames) return false;
        // The entry holds a plain pointer, so the texture has to be destroyed before the entry is
        // erased.
        SDL_DestroyTexture(entry.second.line.texture);
        return true;
    });
}

}  // namespace engine::sdl2

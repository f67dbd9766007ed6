#pragma once
// UTF-8 text drawn with FreeType: each font file opened once with a size per pixel size
// (backends/text), rendered lines cached as textures.
//
// Lines are rendered white (blended, anti-aliased) and tinted when drawn, so one texture serves
// every colour and opacity. A font that cannot be opened falls back to the default face, with one
// log line per file; rendered lines not drawn for a while are dropped.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "engine/geometry.h"
#include "font_library.h"

namespace engine::sdl2 {

class TextRenderer {
  public:
    explicit TextRenderer(std::string defaultFont);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    struct Line {
        SDL_Texture* texture;  // owned by the renderer's cache; valid until the next endFrame()
        int width;             // pixels
        int height;
    };

    void setRenderer(SDL_Renderer* renderer);
    // Size in pixels of one line in the face opened at `pixelSize`; zero when no face can be
    // opened.
    Size measure(const std::string& fontPath, int pixelSize, const std::string& text);
    // The line as a white texture. Empty for an empty text or when no face can be opened.
    std::optional<Line> render(const std::string& fontPath, int pixelSize, const std::string& text);
    // Once per presented frame: forgets lines unused for a while.
    void endFrame();
    [[nodiscard]] std::size_t cachedLines() const { return lines_.size(); }

  private:
    struct CachedLine {
        Line line;
        std::uint64_t lastUsed;
    };
    using LineKey = std::tuple<std::string, int, std::string>;
    // The face for `fontPath`, or the default face when that file cannot be used.
    text::FontFace* face(const std::string& fontPath);
    text::FontFace* open(const std::string& fontPath);
    void dropLines();

    std::string defaultFont_;
    SDL_Renderer* renderer_ = nullptr;
    text::FontLibrary fonts_;
    std::map<LineKey, CachedLine> lines_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine::sdl2

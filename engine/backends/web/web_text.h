#pragma once
// Text through the page's canvas: the game's font files loaded as the page's faces, lines
// measured by the canvas and kept.
//
// A line is sized as the desktop's text renderer (FreeType) sizes it, so layouts come out the
// same: as wide as its advance or its letters reach, as high as the face's line (its ascent and
// height worked out from the font file as FreeType does, engine/font_metrics.h) or its letters
// reach; the canvas measures the advance and the letters. A font that
// cannot be loaded falls back to the page's default face, with one log line per file. Faces load
// asynchronously: the runner loads the resource folders' fonts and waits for them before the game
// starts, so every measurement uses the real face.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "engine/font_metrics.h"

namespace engine::web {

class TextMeasurer {
  public:
    struct Line {
        int width = 0;  // pixels
        int height = 0;
        float originX = 0.0f;  // where the text starts, from the line's left edge
        int baseline = 0;      // from the line's top
        int face = -1;         // the page's face, -1 for its default one
    };

    // Starts loading every font file (.ttf, .otf) found under `folder`.
    void loadFaces(const std::filesystem::path& folder);
    // True while any face asked for is still loading.
    [[nodiscard]] bool loadingFaces();
    // One line of `text` in the font file at `pixelSize` pixels (an empty path, or one that is
    // not absolute: the default face).
    Line line(const std::string& fontPath, int pixelSize, const std::string& text);

  private:
    struct Face {
        int id = 0;
        int state = 0;  // 0 loading, 1 usable, -1 refused
        std::optional<FontMetrics> metrics;
    };
    // The face to use for the file now (null: the default), starting its load on first use.
    // `final` is false while the file's own face is still loading.
    const Face* faceFor(const std::string& fontPath, bool* final);
    void startLoading(const std::string& fontPath);

    std::map<std::string, Face> faces_;
    std::set<std::string> reported_;  // font files already logged as unusable
    std::map<std::tuple<int, int, std::string>, Line> lines_;
    int nextId_ = 1;
};

}  // namespace engine::web

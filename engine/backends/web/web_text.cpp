#include "web_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include "engine/log.h"
#include "web_files.h"
#include "web_page_calls.h"

namespace engine::web {

namespace {

constexpr const char* kTag = "web";
// Measured lines kept at most; a game shows a few dozen different ones.
constexpr std::size_t kMaxLines = 1024;

bool isFontFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf";
}

int wholePixelsAbove(float pixels) {
    return std::isfinite(pixels) && pixels > 0.0f ? static_cast<int>(std::ceil(pixels)) : 0;
}

}  // namespace

void TextMeasurer::loadFaces(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && isFontFile(it->path())) {
            startLoading(it->path().lexically_normal().string());
        }
    }
}

void TextMeasurer::startLoading(const std::string& fontPath) {
    if (faces_.contains(fontPath)) return;
    Face face{nextId_++, 0, std::nullopt};
    const auto bytes = readWholeFile(fontPath);
    if (bytes) face.metrics = readFontMetrics(*bytes);
    if (!face.metrics) {
        face.state = -1;  // not a font file; the browser would refuse it too
    } else {
        trelline_web_font_load(face.id, bytes->data(), bytes->size());
    }
    faces_[fontPath] = face;
}

bool TextMeasurer::loadingFaces() {
    bool loading = false;
    for (auto& [path, face] : faces_) {
        if (face.state == 0) face.state = trelline_web_font_state(face.id);
        loading = loading || face.state == 0;
    }
    return loading;
}

const TextMeasurer::Face* TextMeasurer::faceFor(const std::string& fontPath, bool* final) {
    *final = true;
    // A bare name is one the resource search path did not resolve; the text node has said so.
    if (fontPath.empty() || !std::filesystem::path(fontPath).is_absolute()) return nullptr;
    startLoading(fontPath);
    Face& face = faces_[fontPath];
    if (face.state == 0) face.state = trelline_web_font_state(face.id);
    if (face.state == 1) return &face;
    if (face.state == 0) {
        *final = false;
        return nullptr;
    }
    if (reported_.insert(fontPath).second) {
        logError(kTag, "cannot load font '" + fontPath + "'; using the default face");
    }
    return nullptr;
}

TextMeasurer::Line TextMeasurer::line(const std::string& fontPath, int pixelSize,
                                      const std::string& text) {
    pixelSize = std::max(pixelSize, 1);
    bool final = true;
    const Face* face = faceFor(fontPath, &final);
    const int id = face != nullptr ? face->id : -1;
    const auto key = std::make_tuple(id, pixelSize, text);
    if (const auto found = lines_.find(key); found != lines_.end()) return found->second;
    WebTextMeasure measure{};
    trelline_web_measure_text(id, pixelSize, text.c_str(), &measure);
    LineMetrics faceLine;
    if (face != nullptr) {
        faceLine = lineMetricsAt(*face->metrics, pixelSize);
    } else {
        faceLine.ascent = wholePixelsAbove(measure.faceAscent);
        faceLine.height = faceLine.ascent + wholePixelsAbove(measure.faceDescent);
    }
    // Letters reaching past the face's lines, or left of the start, widen the line as they do a
    // line the desktop renders.
    const float left = std::min(0.0f, -measure.left);
    const float right = std::max(measure.advance, measure.right);
    const int above = std::max(0, wholePixelsAbove(measure.ascent) - faceLine.ascent);
    const int below =
        std::max(0, wholePixelsAbove(measure.descent) - (faceLine.height - faceLine.ascent));
    Line line;
    line.width = std::max(0, static_cast<int>(std::lround(right - left)));
    line.height = faceLine.height + above + below;
    line.originX = -left;
    line.baseline = faceLine.ascent + above;
    line.face = id;
    // Measured with a stand-in face: measured again once the file's own has loaded.
    if (final) {
        if (lines_.size() >= kMaxLines) lines_.clear();
        lines_[key] = line;
    }
    return line;
}

}  // namespace engine::web

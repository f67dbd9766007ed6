/*
 * Joins the page's canvas, input, pictures, text and sound into the engine's backend. Each poll
 * drains the page's input queue into the translator and then advances the waiting sounds;
 * presenting either paints the whole frame or holds it back. A single redraw flag links the two: a
 * resize, a held frame or the page being shown again sets it, and only a painted frame clears it.
 * Before the canvas is open, polling and presenting do nothing and the window size is zero.
 */
#include "engine/web_backend.h"

#include <emscripten.h>

#include <cmath>

#include "engine/director.h"
#include "engine/log.h"
#include "web_audio.h"
#include "web_input.h"
#include "web_page_calls.h"
#include "web_painter.h"
#include "web_pictures.h"
#include "web_text.h"

namespace engine {

namespace {
constexpr const char* kTag = "web";
}  // namespace

struct WebBackend::Impl {
    // The painter is given the pictures and the text here, so both must stay declared before it:
    // members are built in that order and destroyed in reverse.
    Impl() : painter(pictures, text) {}

    web::PictureStore pictures;
    web::TextMeasurer text;
    web::Painter painter;
    web::WebAudio audio;
    web::InputTranslator input;
    bool canvasOpen = false;
    bool redrawNeeded = false;  // resized, or a frame held back
    std::uint64_t presented = 0;
    // In milliseconds; now() counts from here, so the clock starts near zero when the backend is
    // made.
    double epoch = emscripten_get_now();
};

WebBackend::WebBackend() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
WebBackend::~WebBackend() = default;

bool WebBackend::openWindow(const WindowSpec& window) {
    if (!trelline_web_open_canvas(window.title.c_str())) {
        logError(kTag, "the page has no canvas with 2D drawing; the game cannot be shown");
        return false;
    }
    // Opening again sets the title anew but does not repeat the log line.
    if (!impl_->canvasOpen) {
        logInfo(kTag, "canvas of " + std::to_string(trelline_web_canvas_width()) + " x " +
                          std::to_string(trelline_web_canvas_height()) + " pixels");
    }
    impl_->canvasOpen = true;
    return true;
}

bool WebBackend::hasWindow() const {
    return impl_->canvasOpen;
}

Size WebBackend::windowSize() const {
    if (!impl_->canvasOpen) return {};
    return {static_cast<float>(trelline_web_canvas_width()),
            static_cast<float>(trelline_web_canvas_height())};
}

std::optional<PictureInfo> WebBackend::loadPicture(const std::string& fullPath) {
    return impl_->pictures.load(fullPath);
}

void WebBackend::releasePicture(const std::string& fullPath) {
    impl_->pictures.release(fullPath);
}

// The size is rounded to a whole number before measuring: 17.5 is measured as 18.
Size WebBackend::measureText(const std::string& fontPath, float fontSize, const std::string& text) {
    // Design points: the face at the design size, as if the window were exactly the design area.
    const web::TextMeasurer::Line line =
        impl_->text.line(fontPath, static_cast<int>(std::lround(fontSize)), text);
    return {static_cast<float>(line.width), static_cast<float>(line.height)};
}

void WebBackend::pollInput(Director& director) {
    if (!impl_->canvasOpen) return;
    // Only ever sets the flag, so a poll without a resize does not forget a frame held back
    // earlier.
    if (trelline_web_take_resized()) impl_->redrawNeeded = true;
    const Size window = windowSize();
    int kind = 0;
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
    while (trelline_web_next_input(&kind, &id, &x, &y)) {
        // Checked before the cast, so a number outside the enum never reaches the translator; the
        // rest of the queue is still read.
        if (kind < static_cast<int>(web::WebInputKind::PointerDown) ||
            kind > static_cast<int>(web::WebInputKind::Shown)) {
            continue;
        }
        impl_->input.handle(static_cast<web::WebInputKind>(kind), id, {x, y}, director, window);
    }
    // After the input, so an effect asked for while it was handled is already looked at in this
    // poll.
    impl_->audio.update(now());
}

bool WebBackend::needsRedraw() const {
    return impl_->redrawNeeded;
}

void WebBackend::present(const DrawList& frame, Size designSize) {
    if (!impl_->canvasOpen) return;
    // A held frame is neither counted nor reported to the page as shown.
    if (!impl_->painter.canPaint(frame)) {
        impl_->redrawNeeded = true;
        return;
    }
    impl_->painter.paint(frame, Viewport::showAll(designSize, windowSize()));
    impl_->redrawNeeded = false;
    ++impl_->presented;
    trelline_web_frame_shown();
}

std::uint64_t WebBackend::presentedFrames() const {
    return impl_->presented;
}

double WebBackend::now() {
    return (emscripten_get_now() - impl_->epoch) / 1000.0;
}

void WebBackend::sleepFor(double /*seconds*/) {}

Audio& WebBackend::audio() {
    return impl_->audio;
}

void WebBackend::pageVisibility(bool hidden, Director& director) {
    // Uses the same translator as the queued input, whose background flag makes a second Hidden or
    // Shown for the same change do nothing.
    impl_->input.handle(hidden ? web::WebInputKind::Hidden : web::WebInputKind::Shown, 0, {},
                        director, windowSize());
    if (!hidden) impl_->redrawNeeded = true;
}

void WebBackend::loadFonts(const std::filesystem::path& folder) {
    impl_->text.loadFaces(folder);
}

bool WebBackend::loadingFonts() {
    return impl_->text.loadingFaces();
}

}  // namespace engine

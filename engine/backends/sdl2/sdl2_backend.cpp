/*
 * Opens one SDL window with its renderer, draws each frame's list into it, passes SDL events to
 * the director and reads the last frame back for screenshots. openWindow starts SDL's video once,
 * then makes the window and renderer together; after that pollInput, needsRedraw and present work
 * on them frame by frame. Textures belong to the renderer and the renderer to the window, so
 * closeWindow lets go of them in that order. The shown size, the redraw flag and the frame count
 * that present records are what needsRedraw and saveScreenshot go by.
 */
#include "engine/sdl2_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/log.h"
#include "sdl2_audio.h"
#include "sdl2_input.h"
#include "sdl2_painter.h"
#include "sdl2_pictures.h"
#include "sdl2_png.h"
#include "sdl2_text.h"

namespace engine {

namespace {

constexpr const char* kTag = "sdl2";

// The application's surface attributes, set before the window exists: SDL reads them when it makes
// the window's GL surface (the accelerated renderer's, should it use GL).
void askForSurface(const SurfaceAttributes& surface) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, surface.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, surface.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, surface.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, surface.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, surface.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, surface.stencil);
    // A negative request counts as none: 4 asks for one multisample buffer with 4 samples, -2 asks
    // for 0 and 0.
    const int samples = std::max(0, surface.multisampling);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    logInfo(kTag, "drawing surface: red " + std::to_string(surface.red) + ", green " +
                      std::to_string(surface.green) + ", blue " + std::to_string(surface.blue) +
                      ", alpha " + std::to_string(surface.alpha) + ", depth " +
                      std::to_string(surface.depth) + ", stencil " +
                      std::to_string(surface.stencil) + " bits, " +
                      (samples > 0 ? std::to_string(samples) + " samples per pixel"
                                   : std::string("no multisampling")));
}

}  // namespace

// A screenshot reads the last frame shown. The software renderer (SDL's offscreen driver) draws
// into the window's own memory, which keeps that frame; any other renderer draws into `canvas`, a
// texture of the window's pixel size, which is then copied to the window and keeps the frame.
struct Sdl2Backend::Impl {
    // The painter is built from `pictures` and `text`, so both must stay declared before it:
    // members are made in the order of their declaration, whatever the order written here.
    explicit Impl(Sdl2Options options)
        : text(std::move(options.defaultFont)), painter(pictures, text) {}

    bool createRenderer();
    bool ensureCanvas(int width, int height);
    void closeWindow();

    sdl2::PictureCache pictures;
    sdl2::TextRenderer text;
    sdl2::Painter painter;
    sdl2::MixerAudio audio;
    sdl2::InputTranslator input;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* canvas = nullptr;
    // The size last asked for, kept even when creating the canvas failed; it describes a real
    // texture only while `canvas` is not null.
    int canvasWidth = 0;
    int canvasHeight = 0;
    // True while this object holds one use of SDL's video, which the destructor gives back. It
    // stays true when opening the window fails, so a retry does not start video again.
    bool videoStarted = false;
    bool windowKeepsFrame = false;  // the software renderer: no canvas needed
    // Keeps the canvas failure to one log line. It does not stop later attempts: with `canvas`
    // null, each frame tries to create it again.
    bool canvasFailed = false;
    int shownWidth = 0;  // the output size of the last frame shown
    int shownHeight = 0;
    bool redrawNeeded = false;  // the platform has lost or resized what was last shown
    std::uint64_t presented = 0;
    // The zero point of now().
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

// Needs `window` to be set. On failure `renderer` stays null and the window stays open; openWindow
// then closes it.
bool Sdl2Backend::Impl::createRenderer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no display the software renderer draws into the window's memory; elsewhere the GPU is
    // tried first.
    const bool offscreen = driver != nullptr && std::string_view(driver) == "offscreen";
    if (offscreen) {
        // The software renderer draws into the window's own memory; without this SDL would put a
        // GL texture behind it, loading the system's GL driver for nothing.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    }
    // Reached in two cases: offscreen, where nothing has been tried yet, and elsewhere when the
    // accelerated renderer could not be made.
    if (renderer == nullptr) {
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (renderer == nullptr) {
        logError(kTag, std::string("cannot create a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // Read from the renderer SDL really gave, so falling back to software on an ordinary display
    // does without the canvas too.
    windowKeepsFrame = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    logInfo(kTag, std::string("video driver ") + (driver != nullptr ? driver : "?") +
                      ", renderer " + (info.name != nullptr ? info.name : "?"));
    // Both caches make textures for one particular renderer, so they must know it before the first
    // frame is painted.
    pictures.setRenderer(renderer);
    text.setRenderer(renderer);
    return true;
}

// Makes `canvas` match the output size, keeping the present one when the size is unchanged. Going
// from 800x600 to 1024x768 destroys the old texture and the frame in it, which is why this is
// called only by present, just before it draws a new frame. False means that present draws
// straight to the window.
bool Sdl2Backend::Impl::ensureCanvas(int width, int height) {
    if (canvas != nullptr && width == canvasWidth && height == canvasHeight) return true;
    if (canvas != nullptr) SDL_DestroyTexture(canvas);
    canvas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                               height);
    canvasWidth = width;
    canvasHeight = height;
    if (canvas == nullptr) {
        if (!canvasFailed) {
            logError(kTag, std::string("cannot create the frame canvas, drawing straight to the "
                                       "window (no screenshots): ") +
                               SDL_GetError());
        }
        canvasFailed = true;
        return false;
    }
    // The copy to the window must replace what is there; blending would let the canvas's alpha mix
    // in the window's old pixels.
    SDL_SetTextureBlendMode(canvas, SDL_BLENDMODE_NONE);
    return true;
}

// Destroying a renderer also destroys its textures, so the caches are told to let go, and the
// canvas is destroyed, while the renderer still exists. The null pointers left behind keep a
// second call from destroying anything twice and let openWindow begin again.
void Sdl2Backend::Impl::closeWindow() {
    pictures.setRenderer(nullptr);
    text.setRenderer(nullptr);
    if (canvas != nullptr) SDL_DestroyTexture(canvas);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    canvas = nullptr;
    renderer = nullptr;
    window = nullptr;
}

Sdl2Backend::Sdl2Backend(Sdl2Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The window goes before SDL's video stops. The caches and the audio object are destroyed after
// this body, with `impl_`, when the renderer is already gone; closeWindow has told the caches so
// by then.
Sdl2Backend::~Sdl2Backend() {
    impl_->closeWindow();
    if (impl_->videoStarted) {
        std::lock_guard lock(sdl2::subsystemMutex());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// With a window already open only the title changes: the size, zoom and surface of the new request
// are ignored. After a failure it can be called again, since no half-made window is left behind.
bool Sdl2Backend::openWindow(const WindowSpec& window) {
    if (impl_->window != nullptr) {
        SDL_SetWindowTitle(impl_->window, window.title.c_str());
        return true;
    }
    if (!impl_->videoStarted) {
        // Mouse events are read as they come; touches made up from the mouse would double them.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Android's back button arrives as a key instead of closing the activity.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        // SDL reads this hint when a texture is created, so it has to be set before the first one
        // is.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        bool started = false;
        {
            std::lock_guard lock(sdl2::subsystemMutex());
            started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (!started) {
            logError(kTag, std::string("cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        impl_->videoStarted = true;
    }
    // A zoom that is zero, negative, infinite or not a number counts as 1. A window of 480x320 at
    // zoom 1.5 opens at 720x480, and a side that rounds to 0 becomes 1.
    const float zoom = window.zoom > 0.0f && std::isfinite(window.zoom) ? window.zoom : 1.0f;
    const int width =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(window.width) * zoom)));
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(window.height) * zoom)));
    askForSurface(window.surface);
    impl_->window = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    if (impl_->window == nullptr) {
        logError(kTag, std::string("cannot open a window: ") + SDL_GetError());
        return false;
    }
    // Without a renderer the window is of no use; closing it makes hasWindow answer false and the
    // next openWindow start afresh.
    if (!impl_->createRenderer()) {
        impl_->closeWindow();
        return false;
    }
    return true;
}

bool Sdl2Backend::hasWindow() const {
    return impl_->window != nullptr;
}

// In the window coordinates that mouse events use, as pollInput hands them on; present asks the
// renderer for its output size instead. Zero by zero without a window.
Size Sdl2Backend::windowSize() const {
    if (impl_->window == nullptr) return {};
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(impl_->window, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void Sdl2Backend::setWindowSize(int width, int height) {
    if (impl_->window != nullptr) SDL_SetWindowSize(impl_->window, width, height);
}

std::optional<PictureInfo> Sdl2Backend::loadPicture(const std::string& fullPath) {
    return impl_->pictures.load(fullPath);
}

void Sdl2Backend::releasePicture(const std::string& fullPath) {
    impl_->pictures.release(fullPath);
}

// The size is rounded to a whole number, so 17.6 is measured as 18. The window's scale plays no
// part, so a layout stays the same when the window is resized.
Size Sdl2Backend::measureText(const std::string& fontPath, float fontSize,
                              const std::string& text) {
    // Design points: the face at the design size, as if the window were exactly the design area.
    return impl_->text.measure(fontPath, static_cast<int>(std::lround(fontSize)), text);
}

namespace {

// Events after which the window no longer shows the last frame as it was drawn.
bool losesTheFrame(const SDL_Event& event) {
    // The first of these means that the contents of target textures, the canvas among them, are
    // lost; the second that the textures themselves are.
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET)
        return true;
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Empties SDL's queue. The window size is asked for again at each event, because an event handled
// earlier in the same loop may go with a resize.
void Sdl2Backend::pollInput(Director& director) {
    if (!impl_->videoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (losesTheFrame(event)) impl_->redrawNeeded = true;
        impl_->input.handle(event, director, windowSize());
    }
}

// True when an event spoiled the shown frame, or when the output size differs from the one last
// presented. The shown size starts at 0x0, so before the first frame any real output size asks for
// a drawing.
bool Sdl2Backend::needsRedraw() const {
    if (impl_->redrawNeeded) return true;
    if (impl_->renderer == nullptr) return false;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
    if (width <= 0 || height <= 0) return false;  // minimised: nothing to show
    return width != impl_->shownWidth || height != impl_->shownHeight;
}

// Returning early, without a renderer or while minimised, leaves `redrawNeeded` and the shown size
// as they were, so a lost frame is still drawn once the window is back.
void Sdl2Backend::present(const DrawList& frame, Size designSize) {
    if (impl_->renderer == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
    if (width <= 0 || height <= 0) return;  // minimised
    const bool toCanvas = !impl_->windowKeepsFrame && impl_->ensureCanvas(width, height);
    if (toCanvas) SDL_SetRenderTarget(impl_->renderer, impl_->canvas);
    // Clears the whole target to black. The painter draws only inside the design area, so this is
    // also the colour of the bars around it.
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer);
    const Size output{static_cast<float>(width), static_cast<float>(height)};
    impl_->painter.paint(impl_->renderer, frame, Viewport::showAll(designSize, output));
    if (toCanvas) {
        // The window must be the target again before the copy: a texture cannot be drawn from
        // while it is being drawn to.
        SDL_SetRenderTarget(impl_->renderer, nullptr);
        SDL_RenderCopy(impl_->renderer, impl_->canvas, nullptr, nullptr);
    }
    SDL_RenderPresent(impl_->renderer);
    // The caches hear of the frame's end only after SDL_RenderPresent, when the textures it drew
    // from have been used.
    impl_->text.endFrame();
    impl_->pictures.endFrame();
    impl_->redrawNeeded = false;
    impl_->shownWidth = width;
    impl_->shownHeight = height;
    ++impl_->presented;
}

std::uint64_t Sdl2Backend::presentedFrames() const {
    return impl_->presented;
}

// Reads from wherever the last frame is kept: the window itself under the software renderer, else
// the canvas. If the canvas could not be created there is nothing to read, and this fails even
// though frames were shown.
bool Sdl2Backend::saveScreenshot(const std::string& pngPath) {
    const bool kept = impl_->windowKeepsFrame || impl_->canvas != nullptr;
    if (impl_->presented == 0 || !kept) {
        logError(kTag, "no frame to save to '" + pngPath + "': nothing has been shown yet");
        return false;
    }
    const int width = impl_->windowKeepsFrame ? impl_->shownWidth : impl_->canvasWidth;
    const int height = impl_->windowKeepsFrame ? impl_->shownHeight : impl_->canvasHeight;
    // Read back straight into the layout the PNG's image data has.
    sdl2::PngRows rows(width, height);
    if (!rows.valid()) {
        logError(kTag, "cannot save a screenshot: out of memory");
        return false;
    }
    // A null target is the window. The read takes its pixels from the current target, so this has
    // to come first.
    SDL_SetRenderTarget(impl_->renderer, impl_->windowKeepsFrame ? nullptr : impl_->canvas);
    const bool read = SDL_RenderReadPixels(impl_->renderer, nullptr, sdl2::PngRows::kPixelFormat,
                                           rows.pixels(), rows.pitch()) == 0;
    // Set back whether or not the read worked, so that later drawing does not land in the canvas.
    SDL_SetRenderTarget(impl_->renderer, nullptr);
    std::string error;
    if (!read) {
        logError(kTag, std::string("cannot read the frame's pixels: ") + SDL_GetError());
        return false;
    }
    if (!sdl2::writePng(pngPath, rows, error)) {
        logError(kTag, "cannot write '" + pngPath + "': " + error);
        return false;
    }
    return true;
}

// Seconds since this object was made, on a steady clock: setting the system's time does not make
// it jump or run backwards.
double Sdl2Backend::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->epoch).count();
}

// Zero, negative, infinite and not-a-number waits return at once.
void Sdl2Backend::sleepFor(double seconds) {
    if (seconds > 0.0 && std::isfinite(seconds)) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

Audio& Sdl2Backend::audio() {
    return impl_->audio;
}

}  // namespace engine

#pragma once
// The fixed interface between the engine and a platform. Two implementations: headless (tests) and
// SDL2 (desktop window). Nothing above the engine sees a backend's internals.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/draw_list.h"
#include "engine/geometry.h"

namespace engine {

class Director;
class Audio;

struct PictureInfo {
    int width = 0;  // pixels
    int height = 0;
};

// Bits per channel of the drawing surface, depth and stencil bits, and the samples per pixel of
// multisampling (0: none).
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampling = 0;
    bool operator==(const SurfaceAttributes&) const = default;
};

struct WindowSpec {
    WindowSpec() = default;
    WindowSpec(std::string windowTitle, int windowWidth, int windowHeight, float windowZoom = 1.0f)
        : title(std::move(windowTitle)),
          width(windowWidth),
          height(windowHeight),
          zoom(windowZoom) {}

    std::string title;
    int width = 480;  // window size in pixels
    int height = 800;
    float zoom = 1.0f;
    // What the drawing surface is asked for; Director::createView fills it from the application.
    SurfaceAttributes surface;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Opens the window (or pretends to). False when the platform refuses; the error is logged.
    virtual bool openWindow(const WindowSpec& window) = 0;
    [[nodiscard]] virtual bool hasWindow() const = 0;
    // Window size in pixels.
    [[nodiscard]] virtual Size windowSize() const = 0;

    // Decodes a picture file (full path) and keeps it until released. Empty when unreadable.
    virtual std::optional<PictureInfo> loadPicture(const std::string& fullPath) = 0;
    virtual void releasePicture(const std::string& fullPath) = 0;
    // Size in design points of one line of UTF-8 text in a font (full path; empty = default face).
    virtual Size measureText(const std::string& fontPath, float fontSize,
                             const std::string& text) = 0;

    // Delivers pending platform input to the director (touches in design points, back key,
    // background / foreground, quit).
    virtual void pollInput(Director& director) = 0;
    // Shows one frame. `designSize` is the design resolution, letterboxed show-all into the window.
    // The director presents only frames that may differ from the last one shown.
    virtual void present(const DrawList& frame, Size designSize) = 0;
    // True when the platform has lost or resized what was last shown (a window uncovered, restored
    // or resized), so the next frame must be drawn even if nothing in it changed.
    [[nodiscard]] virtual bool needsRedraw() const { return false; }

    // Seconds on a monotonic clock; the headless backend's clock moves only when frames are
    // stepped.
    virtual double now() = 0;
    // Blocks until `seconds` have passed (the headless backend just advances its clock).
    virtual void sleepFor(double seconds) = 0;

    virtual Audio& audio() = 0;
};

// The show-all fit: the whole design area scaled uniformly to fit the window, centred, strips left
// empty.
struct Viewport {
    float scale = 1.0f;
    float offsetX = 0.0f;  // pixels from the window's left edge to the design area
    float offsetY = 0.0f;  // pixels from the window's top edge to the design area
    Size designSize;

    static Viewport showAll(Size design, Size window);
    // Window pixel (top-left origin) -> design point (bottom-left origin).
    [[nodiscard]] Vec2 toDesign(Vec2 windowPixel) const;
    // Design point -> window pixel.
    [[nodiscard]] Vec2 toWindow(Vec2 designPoint) const;
};

}  // namespace engine

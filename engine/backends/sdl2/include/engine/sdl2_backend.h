#pragma once
// The desktop backend: an SDL2 window with a 2D renderer.
//
// The design area is letterboxed show-all into the window at any size. Mouse and fingers become
// touches in design points (origin bottom-left); Escape, Backspace and the Android back key are the
// back key; minimising and restoring are background and foreground; closing the window quits.
// Pictures come through our own decoder (backends/decode), text through FreeType (backends/text),
// effects through our own decoder and mixer on an SDL audio device.
//
// With SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy it needs no display and no sound device,
// and a shown frame can be saved as a PNG. Nothing above the engine includes SDL: its types stay in
// the implementation.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend.h"

namespace engine {

struct Sdl2Options {
    // The face for text whose font is not given or cannot be opened.
    std::string defaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

class Sdl2Backend : public Backend {
  public:
    explicit Sdl2Backend(Sdl2Options options = {});
    ~Sdl2Backend() override;
    Sdl2Backend(const Sdl2Backend&) = delete;
    Sdl2Backend& operator=(const Sdl2Backend&) = delete;

    // Opens a resizable window of window.width x window.height pixels times window.zoom, titled
    // window.title. The surface attributes are handed to SDL (and logged) before the window is
    // made.
    bool openWindow(const WindowSpec& window) override;
    [[nodiscard]] bool hasWindow() const override;
    [[nodiscard]] Size windowSize() const override;
    std::optional<PictureInfo> loadPicture(const std::string& fullPath) override;
    void releasePicture(const std::string& fullPath) override;
    Size measureText(const std::string& fontPath, float fontSize, const std::string& text) override;
    void pollInput(Director& director) override;
    // Draws the frame into the canvas and shows it.
    void present(const DrawList& frame, Size designSize) override;
    // After the window was uncovered, shown, restored or resized, or the renderer lost its
    // textures, until the next present.
    [[nodiscard]] bool needsRedraw() const override;
    double now() override;
    void sleepFor(double seconds) override;
    Audio& audio() override;

    // Writes the last frame shown, in window pixels, to a PNG file. False (with a log line) when no
    // frame has been shown yet or the file cannot be written.
    bool saveScreenshot(const std::string& pngPath);
    // Resizes the window, as a user's drag would; the letterbox follows from the next frame.
    void setWindowSize(int width, int height);
    [[nodiscard]] std::uint64_t presentedFrames() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

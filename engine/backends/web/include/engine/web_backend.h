#pragma once
// The browser backend: the page's canvas with its 2D drawing, the browser's picture, font and
// sound decoders, and the page's input.
//
// The design area is letterboxed show-all into the canvas's drawing buffer, which has the
// canvas's size on the page times the device's pixel ratio, so the picture is sharp on
// high-density screens. Mouse, fingers and pens become touches in design points (origin
// bottom-left); Escape, Backspace and the browser's back button are the back key; the page being
// hidden or shown again is background and foreground. The browser has no blocking wait: the
// page's animation-frame callback paces the frames (engine/web_runner.h), so sleepFor returns at
// once. Nothing above the engine sees the page code: it stays in the implementation.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend.h"

namespace engine {

class WebBackend : public Backend {
  public:
    WebBackend();
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Takes the page's canvas (the window's size is the page's, not the WindowSpec's); the page's
    // title becomes the WindowSpec's title.
    bool openWindow(const WindowSpec& window) override;
    [[nodiscard]] bool hasWindow() const override;
    [[nodiscard]] Size windowSize() const override;
    std::optional<PictureInfo> loadPicture(const std::string& fullPath) override;
    void releasePicture(const std::string& fullPath) override;
    Size measureText(const std::string& fontPath, float fontSize, const std::string& text) override;
    void pollInput(Director& director) override;
    // Draws the frame on the canvas. A frame that shows a picture the browser is still decoding
    // is held back (the canvas keeps the previous one) and drawn once it is ready.
    void present(const DrawList& frame, Size designSize) override;
    // After the drawing buffer was resized, and while a frame is held back.
    [[nodiscard]] bool needsRedraw() const override;
    double now() override;
    void sleepFor(double seconds) override;
    Audio& audio() override;

    // The page was hidden or shown again: the background or the foreground, at once. A hidden
    // page gets no animation frames, so this cannot wait for the next frame's input (the
    // background handler saves the settings, and the tab may be closed next).
    void pageVisibility(bool hidden, Director& director);

    // Starts loading the font files under `folder` as the page's faces.
    void loadFonts(const std::filesystem::path& folder);
    // True while a face asked for is still loading (measuring now would use a stand-in).
    [[nodiscard]] bool loadingFonts();
    [[nodiscard]] std::uint64_t presentedFrames() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

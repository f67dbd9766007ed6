#pragma once
// A backend with no window and no sound device, for tests and tools.
//
// Its clock moves only when frames are stepped. Touches and keys are queued in design points and
// delivered at the next frame's input step. Every frame's draw list is kept for inspection, and
// audio calls are recorded. Picture and text sizes are real (decoded as the desktop decodes them,
// measured with the desktop's FreeType code, without a video or audio device).
#include <deque>
#include <functional>
#include <optional>

#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/events.h"

namespace engine {

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    bool openWindow(const WindowSpec& window) override;
    [[nodiscard]] bool hasWindow() const override { return windowOpen_; }
    [[nodiscard]] Size windowSize() const override { return window_; }
    std::optional<PictureInfo> loadPicture(const std::string& fullPath) override;
    void releasePicture(const std::string& fullPath) override;
    Size measureText(const std::string& fontPath, float fontSize, const std::string& text) override;
    void pollInput(Director& director) override;
    void present(const DrawList& frame, Size designSize) override;
    double now() override { return clock_; }
    void sleepFor(double seconds) override { clock_ += seconds; }
    Audio& audio() override { return audio_; }

    // --- test controls ------------------------------------------------------------------------
    void touchBegan(Vec2 designPoint, int id = 0);
    void touchMoved(Vec2 designPoint, int id = 0);
    void touchEnded(Vec2 designPoint, int id = 0);
    // Began and ended at the same point, in one frame.
    void tap(Vec2 designPoint, int id = 0);
    // The key goes down and comes up within one frame (pressed, then released).
    void keyReleased(KeyCode key);
    void enterBackground();
    void enterForeground();
    void quit();
    [[nodiscard]] RecordingAudio& recordingAudio() { return audio_; }
    [[nodiscard]] const DrawList& lastFrame() const { return lastFrame_; }
    // The spec of the last successful openWindow, or nothing before one.
    [[nodiscard]] const std::optional<WindowSpec>& openedWindow() const { return openedWindow_; }
    [[nodiscard]] std::size_t loadedPictureCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::deque<std::function<void(Director&)>> pending_;
    RecordingAudio audio_;
    DrawList lastFrame_;
    std::optional<WindowSpec> openedWindow_;
    Size window_{480.0f, 800.0f};
    double clock_ = 0.0;
    bool windowOpen_ = false;
};

}  // namespace engine

#pragma once
// What a director runs on when it is given no backend: no window, no pictures, texts of no size,
// no input, effects only recorded. A backend of the engine's own, so that no platform's backend
// (the headless one decodes with SDL_image) is pulled into every build for this fallback.
#include "engine/audio.h"
#include "engine/backend.h"

namespace engine::detail {

class NullBackend : public Backend {
  public:
    bool openWindow(const WindowSpec& /*window*/) override { return false; }
    [[nodiscard]] bool hasWindow() const override { return false; }
    [[nodiscard]] Size windowSize() const override { return {}; }
    std::optional<PictureInfo> loadPicture(const std::string& /*fullPath*/) override {
        return std::nullopt;
    }
    void releasePicture(const std::string& /*fullPath*/) override {}
    Size measureText(const std::string& /*fontPath*/, float /*fontSize*/,
                     const std::string& /*text*/) override {
        return {};
    }
    void pollInput(Director& /*director*/) override {}
    void present(const DrawList& /*frame*/, Size /*designSize*/) override {}
    // Like the headless backend's, a clock that moves only when frames are stepped.
    double now() override { return clock_; }
    void sleepFor(double seconds) override { clock_ += seconds; }
    Audio& audio() override { return audio_; }

  private:
    RecordingAudio audio_;
    double clock_ = 0.0;
};

}  // namespace engine::detail

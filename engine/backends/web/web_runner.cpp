#include "engine/web_runner.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/web_backend.h"
#include "engine/web_settings.h"
#include "web_page_calls.h"

namespace engine {

namespace {

constexpr const char* kTag = "web";
// As the desktop loop: the time one frame may advance at most (a stall, a tab in the background).
constexpr double kLongestFrame = 0.25;
// A callback this much before the frame is due still runs it: screens refresh with some jitter.
constexpr double kPacingSlack = 0.004;

// Everything the page's frames need, alive until the application ends.
class WebRun {
  public:
    WebRun(Application& app, std::unique_ptr<WebBackend> backend)
        : app_(app), backend_(*backend), director_(std::move(backend)) {
        director_.setApplication(&app_);
    }

    // One animation-frame callback. False once the run is over.
    bool frame() {
        switch (phase_) {
            case Phase::LoadingFonts:
                // Both are asked for before the first frame and polled here.
                if (backend_.loadingFonts() || !web::lastingSettingsReady()) return true;
                phase_ = Phase::Running;
                if (!app_.onLaunched()) {
                    logError(kTag, "the application did not start");
                    trelline_web_page_status(-1, "The game could not start.");
                    return false;
                }
                last_ = backend_.now();
                return step(director_.getAnimationInterval());
            case Phase::Running: {
                const double now = backend_.now();
                if (now < last_ + director_.getAnimationInterval() - kPacingSlack) return true;
                const double delta = std::min(now - last_, kLongestFrame);
                last_ = now;
                return step(delta);
            }
        }
        return false;
    }

    // The page hidden or shown (the browser's visibility event, between frames).
    void pageVisibility(bool hidden) {
        if (phase_ == Phase::Running) backend_.pageVisibility(hidden, director_);
    }

  private:
    enum class Phase { LoadingFonts, Running };

    bool step(double delta) {
        director_.runFrame(delta);
        if (!shown_ && backend_.presentedFrames() > 0) {
            shown_ = true;
            logInfo(kTag, "first frame shown");
            trelline_web_page_status(1, nullptr);
        }
        if (director_.isEnding()) {
            trelline_web_page_status(2, "The game has ended.");
            return false;
        }
        return true;
    }

    Application& app_;
    WebBackend& backend_;
    Director director_;
    Phase phase_ = Phase::LoadingFonts;
    double last_ = 0.0;
    bool shown_ = false;
};

EM_BOOL onVisibilityChange(int /*eventType*/, const EmscriptenVisibilityChangeEvent* event,
                           void* run) {
    static_cast<WebRun*>(run)->pageVisibility(event->hidden != 0);
    return EM_FALSE;
}

void runFrame(void* run) {
    auto* web = static_cast<WebRun*>(run);
    if (web->frame()) return;
    emscripten_cancel_main_loop();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    delete web;  // the scenes leave and the services go, as after the desktop loop
}

}  // namespace

void runWeb(Application& app, const WebOptions& options) {
    if (!options.language.empty()) setDeviceLanguageOverride(options.language);
    FileUtils::getInstance()->setResourceRoot(options.resourceRoot);
    web::startLastingSettings(options.settingsFolder);
    auto backend = std::make_unique<WebBackend>();
    backend->loadFonts(options.resourceRoot);
    auto* run = new WebRun(app, std::move(backend));
    emscripten_set_visibilitychange_callback(run, EM_FALSE, onVisibilityChange);
    // Zero frames per second: the browser's animation-frame callback sets the pace. The call
    // returns (no simulated endless loop), so nothing of the caller's stack is needed later.
    emscripten_set_main_loop_arg(runFrame, run, 0, 0);
}

}  // namespace engine

#pragma once
// Runs an application in the browser page: the counterpart of the desktop runner.
#include <filesystem>
#include <string>

#include "engine/application.h"

namespace engine {

struct WebOptions {
    // Where the page's packed file system holds the resource folders.
    std::filesystem::path resourceRoot = "/resources";
    std::string language;  // overrides the browser's language when set
    // The settings folder, kept in the browser across visits (engine/web_settings.h).
    std::filesystem::path settingsFolder = "/settings";
};

// Makes the director on the web backend and hands the frames to the browser's animation-frame
// callback, then returns; the page keeps running the game. Before the application starts, the
// font files of the resources are loaded as the page's faces (texts are measured with them from
// the first screen on), and the settings stored by earlier visits are read back; its first frame is
// shown once the pictures it shows are decoded, and the page's loading notice goes then. Frames are
// paced like the desktop loop's: at the director's interval (a faster screen's extra callbacks are
// skipped), a frame advancing the time since the previous one, at most 0.25 s. The page hidden or
// shown again is the background or foreground at once, between frames (a hidden page gets none).
// When the application ends (or cannot start) the frames stop and the page says so. `app` must
// outlive the page.
void runWeb(Application& app, const WebOptions& options);

}  // namespace engine

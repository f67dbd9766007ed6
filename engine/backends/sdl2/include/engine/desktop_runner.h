#pragma once
// Runs an application on the SDL2 backend: in a window, or offscreen for a given number of frames
// whose last one is saved as a PNG. Shared by every desktop program.
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/sdl2_backend.h"

namespace engine {

struct DesktopOptions {
    std::string screenshotPath;   // --screenshot FILE: offscreen, save the last frame, exit
    int frames = 60;              // --frames N: how many frames before the screenshot (N >= 1)
    std::string language;         // --lang CODE: overrides the device language
    std::string inputScriptPath;  // --input FILE: scripted touches and keys (docs/input-script.md)
    std::vector<std::string> unrecognised;  // arguments left for the program itself
    Sdl2Options backend;
};

// Reads the options above from the command line; every other argument is kept in `unrecognised`.
// A malformed option (a missing value, a frame count that is not a positive number) gives nullopt
// and a message in `error`.
std::optional<DesktopOptions> parseDesktopOptions(int argc, const char* const* argv,
                                                  std::string* error);
// A line of help for the options above.
std::string desktopOptionsUsage();

// Makes the director on an SDL2 backend, launches `app` and runs it. In a window the frame loop
// runs until the application ends; with a screenshot path, SDL's offscreen video and dummy audio
// drivers are used, `frames` frames of one frame interval each are run (fewer when the application
// ends first) and the last is written to the file. An input script is read before anything starts
// and played from the first frame on, each frame delivering the steps due by its frame time.
// Returns the process exit code: 0 on success, 2 for an unreadable or malformed input script (the
// message on standard error), 1 for any other failure.
int runDesktop(Application& app, const DesktopOptions& options);

}  // namespace engine

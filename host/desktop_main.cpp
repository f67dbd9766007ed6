// trelline: the desktop program. Until the game's screens exist it shows the engine demo scene.
//   --lang CODE                       the language the game shows (overrides the locale)
//   --screenshot FILE [--frames N]    render N frames offscreen, save the last as a PNG and exit
#include <cstdio>

#include "demo_app.h"
#include "engine/desktop_runner.h"
#include "engine/log.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = engine::parseDesktopOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "trelline: %s\n%s\n", error.c_str(),
                     engine::desktopOptionsUsage().c_str());
        return 2;
    }
    for (const std::string& argument : options->unrecognised) {
        engine::logWarning("trelline", "ignoring unknown argument '" + argument + "'");
    }
    demo::DemoApp app("Trelline");
    return engine::runDesktop(app, *options);
}

// engine-demo: the engine's features in one window. --screenshot FILE --frames N renders N frames
// offscreen and saves the last one.
#include <cstdio>

#include "demo_app.h"
#include "engine/desktop_runner.h"
#include "engine/log.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = engine::parseDesktopOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "engine-demo: %s\n%s\n", error.c_str(),
                     engine::desktopOptionsUsage().c_str());
        return 2;
    }
    for (const std::string& argument : options->unrecognised) {
        engine::logWarning("engine-demo", "ignoring unknown argument '" + argument + "'");
    }
    demo::DemoApp app("Trelline engine demo");
    return engine::runDesktop(app, *options);
}

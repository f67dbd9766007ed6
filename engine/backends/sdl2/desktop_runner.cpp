/*
 * Turns command-line options into a DesktopOptions and runs an application with them, either in a
 * window or offscreen for a screenshot. An input script is loaded first, so a bad one ends the run
 * before any backend exists. The windowed path hands the frame loop to runApplication, while the
 * screenshot path builds the director itself and steps it frame by frame. Both paths start the
 * script through the same callback, and once their frames have run they log any steps it did not
 * reach.
 */
#include "engine/desktop_runner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/input_script.h"
#include "engine/log.h"

namespace engine {

namespace {

constexpr const char* kTag = "desktop";

// Accepts 1 to 1,000,000 and gives nullopt for anything else: "12x" fails because parsing stops at
// the x, "0" because it is below the range.
std::optional<int> positiveNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 1'000'000) return std::nullopt;
    return static_cast<int>(value);
}

// The pointer is null when no script was given or it never started playing.
void reportUnplayed(const std::shared_ptr<const InputScript>& script) {
    if (script == nullptr || script->remaining() == 0) return;
    logWarning(kTag, std::to_string(script->remaining()) +
                         " input script steps were not reached before the run ended");
}

}  // namespace

std::string desktopOptionsUsage() {
    return "options: [--lang CODE] [--input FILE] [--screenshot FILE.png [--frames N]]";
}

std::optional<DesktopOptions> parseDesktopOptions(int argc, const char* const* argv,
                                                  std::string* error) {
    DesktopOptions options;
    auto fail = [error](std::string message) -> std::optional<DesktopOptions> {
        if (error != nullptr) *error = std::move(message);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool takesValue = argument == "--screenshot" || argument == "--frames" ||
                                argument == "--lang" || argument == "--input";
        if (!takesValue) {
            options.unrecognised.emplace_back(argument);
            continue;
        }
        if (i + 1 >= argc) return fail(std::string(argument) + " needs a value");
        // Whatever follows is taken as the value, even another option: "--lang --frames" sets the
        // language to "--frames". Advancing i keeps the value from being read again as an
        // argument. A repeated option overwrites the earlier one.
        const std::string value = argv[++i];
        if (argument == "--screenshot") {
            if (value.empty()) return fail("--screenshot needs a file name");
            options.screenshotPath = value;
        } else if (argument == "--frames") {
            const auto frames = positiveNumber(value);
            if (!frames)
                return fail("--frames expects a whole number from 1 to 1000000, got '" + value +
                            "'");
            options.frames = *frames;
        } else if (argument == "--input") {
            if (value.empty()) return fail("--input needs a file name");
            options.inputScriptPath = value;
        } else {
            options.language = value;
        }
    }
    return options;
}

int runDesktop(Application& app, const DesktopOptions& options) {
    std::optional<InputScript> script;
    if (!options.inputScriptPath.empty()) {
        std::string error;
        script = InputScript::load(options.inputScriptPath, &error);
        if (!script) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    std::shared_ptr<const InputScript> playing;
    // Must run at most once: the script is moved out, yet the optional still tests true
    // afterwards. `playing` is kept out here so the leftover steps can be counted after the run.
    auto startScript = [&script, &playing](Director& director) {
        if (script) playing = InputScript::play(std::move(*script), director);
    };
    if (!options.language.empty()) setDeviceLanguageOverride(options.language);
    if (options.screenshotPath.empty()) {
        const int code =
            runApplication(app, std::make_unique<Sdl2Backend>(options.backend), startScript);
        reportUnplayed(playing);
        return code;
    }
    // No display and no sound device: the picture is made in memory and the effects go nowhere,
    // unless SDL_AUDIODRIVER=disk asks for what they play to be written to a file.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Both drivers are set before the backend is made, since SDL reads these variables when it
    // starts video and audio.
    const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
    if (audioDriver == nullptr || std::string_view(audioDriver) != "disk") {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    auto backend = std::make_unique<Sdl2Backend>(options.backend);
    // Taken before the pointer moves into the director, which then owns the backend; valid only
    // while the director lives.
    Sdl2Backend& sdl = *backend;
    Director director(std::move(backend));
    director.setApplication(&app);
    startScript(director);
    if (!app.onLaunched()) {
        logError(kTag, "the application did not start");
        return 1;
    }
    if (!director.hasView()) {
        logError(kTag, "the application opened no window, so there is no frame to save");
        return 1;
    }
    // The first frame is run at once: there is no earlier frame to keep the pace with. Start-up
    // is timed to its line (scripts/bench-client).
    if (!director.isEnding()) {
        director.runFrame(director.getAnimationInterval());
        logInfo(kTag, "first frame shown");
    }
    // Counts from 1 because the first frame has already run: with 60 frames, this loop steps 59.
    for (int frame = 1; frame < options.frames && !director.isEnding(); ++frame) {
        director.stepFrames(1);
    }
    reportUnplayed(playing);
    if (!sdl.saveScreenshot(options.screenshotPath)) return 1;
    logInfo(kTag, "saved frame " + std::to_string(director.frameCount()) + " to " +
                      options.screenshotPath);
    return 0;
}

}  // namespace engine

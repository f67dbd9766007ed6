// The client's CPU per frame at rest: the real game (the application object, its main menu, the
// game screen behind "2 Player") on the SDL2 backend with SDL's offscreen driver, frames paced at
// 60 Hz as the desktop program's offscreen run paces them.
//
//   client_rest_cpu menu|game [--settle N] [--frames M]
//
// After N frames (default 60) in which the screen enters and settles, the process CPU time (every
// thread: the room client's too) and the wall time over the next M frames (default 240) are
// printed on standard output, with how many of those frames were presented and the decoded size
// of the pictures on screen (4 bytes a pixel, each picture file counted once).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/GameApp.h"
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "engine/sdl2_backend.h"
#include "engine/texture.h"

namespace {

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The decoded bytes of every picture the last frame shows, each file once.
double picturesOnScreenBytes(engine::Director& director) {
    std::set<std::string> files;
    for (const engine::DrawItem& item : director.lastFrame().items()) {
        if (item.kind == engine::DrawItem::Kind::Picture) files.insert(item.picture);
    }
    double bytes = 0.0;
    for (const std::string& file : files) {
        if (const engine::Texture* texture = director.getTextureCache().find(file)) {
            bytes += 4.0 * texture->pixelWidth() * texture->pixelHeight();
        }
    }
    return bytes;
}

// Taps the main menu's button titled `title` where the last frame drew its title.
bool tapTitle(engine::Director& director, std::string_view title) {
    for (const engine::DrawItem& item : director.lastFrame().items()) {
        if (item.kind != engine::DrawItem::Kind::Text || item.text != title) continue;
        director.getEventDispatcher().handleTouchBegan(0, item.position);
        director.getEventDispatcher().handleTouchEnded(0, item.position);
        std::printf("tapped %.1f %.1f\n", static_cast<double>(item.position.x),
                    static_cast<double>(item.position.y));
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view screen = argc > 1 ? argv[1] : "";
    int settle = 60;
    int frames = 240;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--settle") settle = std::atoi(argv[i + 1]);
        if (option == "--frames") frames = std::atoi(argv[i + 1]);
    }
    if ((screen != "menu" && screen != "game") || settle < 1 || frames < 1) {
        std::fprintf(stderr, "usage: client_rest_cpu menu|game [--settle N] [--frames M]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Nothing listens there: the menu's connection attempts fail at once, as with no server.
    setenv("TRELLINE_SERVER_URL", "ws://127.0.0.1:9", 0);
    engine::setLogSink([](engine::LogLevel level, const std::string& tag, const std::string& text) {
        if (level >= engine::LogLevel::Error && tag != "Photon-Demo")
            std::fprintf(stderr, "%s: %s\n", tag.c_str(), text.c_str());
    });
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() /
        ("trelline-rest-cpu-" + std::to_string(getpid()) + ".json");
    engine::KeyValueStore::resetInstance(settings);

    auto backend = std::make_unique<engine::Sdl2Backend>();
    engine::Sdl2Backend& sdl = *backend;
    engine::Director director(std::move(backend));
    GameApp app;
    director.setApplication(&app);
    if (!app.onLaunched()) return 1;
    director.stepFrames(settle);
    if (screen == "game") {
        if (!tapTitle(director, "2 Player")) {
            std::fprintf(stderr, "the main menu shows no \"2 Player\" button\n");
            return 1;
        }
        director.stepFrames(settle);
    }
    const std::uint64_t presentedBefore = sdl.presentedFrames();
    const double cpuStart = processCpuSeconds();
    const double wallStart = wallSeconds();
    director.stepFrames(frames);
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = wallSeconds() - wallStart;
    std::printf(
        "cpu_us_per_frame %.3f wall_us_per_frame %.3f presented %llu of %d "
        "pictures_on_screen_bytes %.0f\n",
        cpu / frames * 1e6, wall / frames * 1e6,
        static_cast<unsigned long long>(sdl.presentedFrames() - presentedBefore), frames,
        picturesOnScreenBytes(director));
    std::error_code ignored;
    std::filesystem::remove(settings, ignored);
    return 0;
}

// The yardstick of the client's figures: the least an SDL program does to show frames in a window,
// on the video driver and software renderer the game's backend picks offscreen.
//
//   sdl_window_floor [--frames N] [--screenshot FILE.png] [--measure-from K]
//
// Opens a 480 x 800 window, then shows N frames (default 1), each an empty clear and present: the
// first at once, the others paced like the game's offscreen run (one frame interval of sleep
// before each). It says "first frame shown" on standard error after the first, as the game's
// offscreen run does. With --screenshot the last frame is read back and written as a PNG with the
// game's own writer, and "saved frame N to FILE" goes to standard error. With --measure-from K, the
// process CPU time and wall time per frame over frames K+1 to N are printed on standard output.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>

#include "sdl2_png.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr double kInterval = 1.0 / 60.0;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Options {
    int frames = 1;
    int measureFrom = -1;
    std::string screenshot;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (argument == "--frames") {
            options.frames = std::atoi(value);
        } else if (argument == "--measure-from") {
            options.measureFrom = std::atoi(value);
        } else if (argument == "--screenshot") {
            options.screenshot = value;
        } else {
            return false;
        }
    }
    return options.frames >= 1 && options.measureFrom < options.frames;
}

// Read back and written the way the game's backend writes its screenshots.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& path, std::string& error) {
    engine::sdl2::PngRows rows(kWidth, kHeight);
    if (!rows.valid()) {
        error = "out of memory";
        return false;
    }
    if (SDL_RenderReadPixels(renderer, nullptr, engine::sdl2::PngRows::kPixelFormat, rows.pixels(),
                             rows.pitch()) != 0) {
        error = SDL_GetError();
        return false;
    }
    return engine::sdl2::writePng(path, rows, error);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: sdl_window_floor [--frames N] [--screenshot FILE.png] "
                     "[--measure-from K (K < N)]\n");
        return 2;
    }
    // As the game's backend does offscreen: the software renderer draws into the window's memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "cannot start SDL video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer =
        window == nullptr
            ? nullptr
            : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer == nullptr) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    double cpuStart = 0.0;
    double wallStart = 0.0;
    for (int frame = 0; frame < options.frames; ++frame) {
        if (frame == options.measureFrom) {
            cpuStart = processCpuSeconds();
            wallStart = wallSeconds();
        }
        if (frame > 0) std::this_thread::sleep_for(std::chrono::duration<double>(kInterval));
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (frame == 0) std::fputs("first frame shown\n", stderr);
    }
    if (options.measureFrom >= 0) {
        const double frames = options.frames - options.measureFrom;
        std::printf("cpu_us_per_frame %.3f wall_us_per_frame %.3f\n",
                    (processCpuSeconds() - cpuStart) / frames * 1e6,
                    (wallSeconds() - wallStart) / frames * 1e6);
        std::fflush(stdout);
    }
    int code = 0;
    if (!options.screenshot.empty()) {
        std::string error;
        if (saveScreenshot(renderer, options.screenshot, error)) {
            std::fprintf(stderr, "saved frame %d to %s\n", options.frames,
                         options.screenshot.c_str());
        } else {
            std::fprintf(stderr, "cannot save '%s': %s\n", options.screenshot.c_str(),
                         error.c_str());
            code = 1;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return code;
}

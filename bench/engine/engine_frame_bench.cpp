// The cost of one engine frame: input, per-frame updates, actions, the draw list and its
// presentation, for a busy scene (200 sprites, each running actions) and an idle one (nothing on
// stage), on the headless backend and on the SDL2 backend, offscreen and in a window.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sdl2_backend.h"
#include "engine/sprite.h"

namespace {

constexpr int kSprites = 200;
constexpr double kFrame = 1.0 / 60.0;

// Sdl2Window needs a display (the renderer SDL picks for it, usually OpenGL); Sdl2Offscreen uses
// SDL's software renderer drawing into memory.
enum class Platform { Headless, Sdl2Offscreen, Sdl2Window };

std::unique_ptr<engine::Backend> makeBackend(Platform platform) {
    if (platform == Platform::Headless) return std::make_unique<engine::HeadlessBackend>();
    if (platform == Platform::Sdl2Offscreen) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return std::make_unique<engine::Sdl2Backend>();
}

// 200 sprites of the demo sheet spread over the design area, each moving back and forth, turning
// and fading: a few timed actions per sprite every frame.
void fillBusyScene(engine::Scene& scene) {
    auto& frames = engine::Director::getInstance()->getSpriteFrameCache();
    frames.addSheet("demo_sheet.plist");
    namespace actions = engine::actions;
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = engine::Sprite::createWithFrameName(i % 2 == 0 ? "ball.png" : "tile.png");
        if (sprite == nullptr) continue;
        sprite->setAnchorPoint({0.5f, 0.5f});
        sprite->setPosition(static_cast<float>(24 + (i % 10) * 48),
                            static_cast<float>(24 + (i / 10) * 38));
        scene.addChild(sprite);
        sprite->runAction(actions::repeatForever(actions::sequence(
            {actions::moveBy(0.5f, {20.0f, 0.0f}), actions::moveBy(0.5f, {-20.0f, 0.0f})})));
        sprite->runAction(actions::repeatForever(actions::rotateBy(2.0f, 360.0f)));
        sprite->runAction(actions::repeatForever(
            actions::sequence({actions::fadeTo(0.7f, 96), actions::fadeIn(0.7f)})));
    }
}

void runFrames(benchmark::State& state, Platform platform, bool busy) {
    if (platform == Platform::Sdl2Window && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        state.SkipWithError("no display (set DISPLAY, e.g. under xvfb-run)");
        return;
    }
    engine::Director director(makeBackend(platform));
    if (!director.createView({"engine frame bench", 480, 800, 1.0f})) {
        state.SkipWithError("no window");
        return;
    }
    director.setDesignResolution(480.0f, 800.0f);
    engine::FileUtils::getInstance()->addSearchPath(TRELLINE_DEMO_ASSETS);
    auto* scene = engine::Scene::create();
    if (busy) fillBusyScene(*scene);
    director.runWithScene(scene);
    director.stepFrames(2);  // the scene enters and every action has started
    for (auto _ : state) director.runFrame(kFrame);
    state.counters["draw_items"] = static_cast<double>(director.lastFrame().items().size());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BusyFrame_Headless(benchmark::State& state) {
    runFrames(state, Platform::Headless, true);
}
void BM_BusyFrame_Sdl2Offscreen(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Offscreen, true);
}
void BM_BusyFrame_Sdl2Window(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Window, true);
}
void BM_IdleFrame_Headless(benchmark::State& state) {
    runFrames(state, Platform::Headless, false);
}
void BM_IdleFrame_Sdl2Offscreen(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Offscreen, false);
}

void BM_IdleFrame_Sdl2Window(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Window, false);
}

BENCHMARK(BM_BusyFrame_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrame_Sdl2Offscreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame_Sdl2Offscreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrame_Sdl2Window)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame_Sdl2Window)->Unit(benchmark::kMicrosecond);

}  // namespace

// Only problems are printed: the backends' start-up lines would bury the figures.
int main(int argc, char** argv) {
    engine::setLogSink([](engine::LogLevel level, const std::string& tag, const std::string& text) {
        if (level >= engine::LogLevel::Warning)
            std::fprintf(stderr, "%s: %s\n", tag.c_str(), text.c_str());
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The cost of one frame of the real game screen (layout, sheets, fonts, top menu, scoreboard), at
// rest (nothing moving) and during play (two people placing a piece every 0.5 s, so the piece
// animations, the turn lock, the results and their overlays all run), on the headless backend
// (updates, actions and the draw list) and on SDL2's offscreen software renderer (plus drawing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "engine/sdl2_backend.h"
#include "gui/GameScene.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

enum class Platform { Headless, Sdl2Offscreen };

std::unique_ptr<engine::Backend> makeBackend(Platform platform) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (platform == Platform::Headless) return std::make_unique<engine::HeadlessBackend>();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return std::make_unique<engine::Sdl2Backend>();
}

// The touches of a two-player game that goes on for ever: the cells in a fixed order; a finished
// game's overlay is taken away by the next touch.
class Player {
  public:
    explicit Player(engine::Director& director) : director_(director) {}
    void touchEvery(int frames) {
        if (++frame_ % frames != 0) return;
        static constexpr int kOrder[] = {4, 0, 8, 2, 6, 3, 5, 1, 7};
        const int cell = kOrder[next_++ % 9];
        const engine::Vec2 at{102.0f + 135.0f * static_cast<float>(cell % 3),
                              533.0f - 135.0f * static_cast<float>(cell / 3)};
        engine::EventDispatcher& input = director_.getEventDispatcher();
        input.handleTouchBegan(1, at);
        input.handleTouchEnded(1, at);
    }

  private:
    engine::Director& director_;
    int frame_ = 0;
    int next_ = 0;
};

void runFrames(benchmark::State& state, Platform platform, bool playing) {
    engine::KeyValueStore::resetInstance(std::filesystem::temp_directory_path() /
                                         "trelline-game-frame-bench.json");
    engine::Director director(makeBackend(platform));
    if (!director.createView({"game frame bench", 480, 800, 1.0f})) {
        state.SkipWithError("no window");
        return;
    }
    director.setDesignResolution(480.0f, 800.0f);
    engine::FileUtils::getInstance()->setSearchPaths({"res", "data"});
    director.runWithScene(gui::GameScene::createScene(core::TWO_PLAYER));
    director.stepFrames(120);  // entry, slides and fades are over
    Player player(director);
    for (auto _ : state) {
        if (playing) player.touchEvery(30);
        director.runFrame(kFrame);
    }
    state.counters["draw_items"] = static_cast<double>(director.lastFrame().items().size());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameScreenAtRest_Headless(benchmark::State& state) {
    runFrames(state, Platform::Headless, false);
}
void BM_GameScreenPlaying_Headless(benchmark::State& state) {
    runFrames(state, Platform::Headless, true);
}
void BM_GameScreenAtRest_Sdl2Offscreen(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Offscreen, false);
}
void BM_GameScreenPlaying_Sdl2Offscreen(benchmark::State& state) {
    runFrames(state, Platform::Sdl2Offscreen, true);
}

BENCHMARK(BM_GameScreenAtRest_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameScreenPlaying_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameScreenAtRest_Sdl2Offscreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameScreenPlaying_Sdl2Offscreen)->Unit(benchmark::kMicrosecond);

}  // namespace

// Only problems are printed; the room client's failed connects (nothing listens on port 9) are
// expected and silenced.
int main(int argc, char** argv) {
    setenv("TRELLINE_SERVER_URL", "ws://127.0.0.1:9", 0);
    engine::setLogSink([](engine::LogLevel level, const std::string& tag, const std::string& text) {
        if (level >= engine::LogLevel::Error && tag != "Photon-Demo")
            std::fprintf(stderr, "%s: %s\n", tag.c_str(), text.c_str());
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

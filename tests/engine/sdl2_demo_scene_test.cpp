// The engine demo's scene on the SDL2 backend, driven by real SDL mouse events.
#include <gtest/gtest.h>

#include <memory>

#include "demo_app.h"
#include "demo_scene.h"
#include "sdl2_audio.h"
#include "sdl2_test_support.h"

namespace {

void pushLeftButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(Sdl2DemoScene, ClickingTheButtonCountsAndPlaysTheClick) {
    sdl2_test::useOffscreenDrivers();
    sdl2_test::LogCapture log;
    auto backend = std::make_unique<engine::Sdl2Backend>();
    auto& audio = dynamic_cast<engine::sdl2::MixerAudio&>(backend->audio());
    engine::Director director(std::move(backend));
    demo::DemoApp app("Trelline engine demo");
    director.setApplication(&app);
    ASSERT_TRUE(app.onLaunched());
    director.stepFrames(2);
    auto* scene = dynamic_cast<demo::DemoScene*>(director.getRunningScene());
    ASSERT_NE(scene, nullptr);

    // The button is centred on design point (240, 420): window pixel (240, 380).
    pushLeftButton(SDL_MOUSEBUTTONDOWN, 240, 380);
    pushLeftButton(SDL_MOUSEBUTTONUP, 240, 380);
    director.stepFrames(1);
    EXPECT_EQ(scene->clicks(), 1);
    EXPECT_GT(audio.soundingEffects(), 0) << "the click is sounding";

    // A press that starts off the button is not a click.
    pushLeftButton(SDL_MOUSEBUTTONDOWN, 20, 20);
    pushLeftButton(SDL_MOUSEBUTTONUP, 240, 380);
    director.stepFrames(1);
    EXPECT_EQ(scene->clicks(), 1);
    EXPECT_EQ(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 0U)
        << log.all();
}

}  // namespace

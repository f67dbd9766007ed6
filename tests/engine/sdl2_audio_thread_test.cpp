// Effects on the audio thread: audio objects of one process that open, use and close the device
// one after another or side by side, and calls left queued when their object goes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::LogCapture;

// Exercises how several audio backends share one process: one after another, two at once, and one
// that goes while calls may still be waiting. A play that returns a non-zero number is the sign
// that the device is open and working at that moment, so most tests end with one.
class Sdl2AudioThread : public ::testing::Test {
  protected:
    sdl2_test::OffscreenDrivers drivers;
};

TEST_F(Sdl2AudioThread, EachBackendInTurnOpensTheDeviceAfterTheOneBeforeClosedIt) {
    for (int round = 0; round < 3; ++round) {
        engine::Sdl2Backend backend;
        backend.audio().preloadEffect(TRELLINE_TEST_SOUND);
        EXPECT_NE(backend.audio().playEffect(TRELLINE_TEST_SOUND), 0U) << "round " << round;
    }
}

TEST_F(Sdl2AudioThread, TwoBackendsSideBySideBothPlayAndOneGoingLeavesTheOther) {
    // Held by pointer so that it can be destroyed while the second is still in use.
    auto first = std::make_unique<engine::Sdl2Backend>();
    engine::Sdl2Backend second;
    EXPECT_NE(first->audio().playEffect(TRELLINE_TEST_SOUND), 0U);
    EXPECT_NE(second.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
    first.reset();
    EXPECT_NE(second.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
}

TEST_F(Sdl2AudioThread, CallsStillQueuedWhenTheBackendGoesAreSafe) {
    {
        // Destroyed right after these calls, with no play to wait for an answer in between.
        engine::Sdl2Backend backend;
        backend.audio().setEffectsVolume(0.5f);
        backend.audio().preloadEffect(TRELLINE_TEST_SOUND);
        backend.audio().preloadEffect("no-such-effect.mp3");
        backend.audio().unloadEffect(TRELLINE_TEST_SOUND);
    }
    // A new backend that can play shows that the earlier one let go of the device.
    engine::Sdl2Backend next;
    EXPECT_NE(next.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
}

TEST_F(Sdl2AudioThread, AMissingEffectIsLoggedOnceByTheTimeAPlayAnswers) {
    LogCapture log;
    engine::Sdl2Backend backend;
    backend.audio().preloadEffect("no-such-effect.mp3");
    EXPECT_EQ(backend.audio().playEffect("no-such-effect.mp3"), 0U);
    // The preload and the play both name the missing file, but together they leave one line.
    EXPECT_EQ(log.containing("no-such-effect.mp3"), 1U) << log.all();
}

}  // namespace

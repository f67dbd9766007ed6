// Sound effects through the backend's own decoder and mixer on SDL's dummy audio driver (a real
// device that plays to nowhere).
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "engine/audio.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::LogCapture;

// Plays one test sound through an Sdl2Backend and checks the ids playEffect returns, where 0 means
// nothing was played, along with the log lines and the volume read back. The fixture's tests use a
// backend built as a member after the driver setup. The volume cases and the test without a device
// build theirs in the body, once the driver is chosen.
class Sdl2Audio : public ::testing::Test {
  protected:
    // Declared before the backend: members are built in this order and destroyed in reverse, so
    // this object outlives the backend.
    sdl2_test::OffscreenDrivers drivers;
    engine::Sdl2Backend backend;
};

TEST_F(Sdl2Audio, Mp3EffectPlaysWithoutAnError) {
    LogCapture log;
    engine::Audio& audio = backend.audio();
    audio.preloadEffect(TRELLINE_TEST_SOUND);
    const unsigned first = audio.playEffect(TRELLINE_TEST_SOUND);
    const unsigned second = audio.playEffect(TRELLINE_TEST_SOUND);
    EXPECT_NE(first, 0U);
    EXPECT_NE(second, 0U);
    EXPECT_NE(first, second);
    EXPECT_EQ(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 0U)
        << log.all();
}

TEST_F(Sdl2Audio, UnloadingAnEffectThatIsStillSoundingIsSafe) {
    engine::Audio& audio = backend.audio();
    ASSERT_NE(audio.playEffect(TRELLINE_TEST_SOUND), 0U);
    audio.unloadEffect(TRELLINE_TEST_SOUND);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the mixer run a buffer
    EXPECT_NE(audio.playEffect(TRELLINE_TEST_SOUND), 0U) << "loads again after an unload";
}

struct VolumeCase {
    const char* name;
    float set;
    // What getEffectsVolume must return after the set: 3.0 is kept as 1.0, -1.0 as 0.0, and 0.5 as
    // it is.
    float kept;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2AudioVolume : public ::testing::TestWithParam<VolumeCase> {
  protected:
    void SetUp() override { sdl2_test::useOffscreenDrivers(); }
};

TEST_P(Sdl2AudioVolume, EffectsVolumeIsKeptWithinZeroToOne) {
    engine::Sdl2Backend backend;
    backend.audio().setEffectsVolume(GetParam().set);
    EXPECT_FLOAT_EQ(backend.audio().getEffectsVolume(), GetParam().kept);
    // A volume of 0 still starts the effect and gives it an id; only an effect that does not play
    // returns 0.
    EXPECT_NE(backend.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
}

INSTANTIATE_TEST_SUITE_P(Volumes, Sdl2AudioVolume,
                         ::testing::Values(VolumeCase{"Silent", 0.0f, 0.0f},
                                           VolumeCase{"Half", 0.5f, 0.5f},
                                           VolumeCase{"Full", 1.0f, 1.0f},
                                           VolumeCase{"AboveOneIsFull", 3.0f, 1.0f},
                                           VolumeCase{"BelowZeroIsSilent", -1.0f, 0.0f}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(Sdl2AudioDevice, NoDeviceLogsOnceAndEffectsAreSilent) {
    // The last argument overwrites a driver chosen by an earlier test.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    {
        engine::Sdl2Backend backend;
        EXPECT_EQ(backend.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
        backend.audio().preloadEffect(TRELLINE_TEST_SOUND);
        EXPECT_EQ(backend.audio().playEffect(TRELLINE_TEST_SOUND), 0U);
        backend.audio().setEffectsVolume(0.25f);
        EXPECT_FLOAT_EQ(backend.audio().getEffectsVolume(), 0.25f);
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // unknown driver.
    sdl2_test::useOffscreenDrivers();
    EXPECT_EQ(log.containing("silent"), 1U) << log.all();
}

}  // namespace

// The recording audio keeps every call in order and answers as a real player would.
#include "engine/audio.h"

#include "services_test_support.h"

namespace {

using Call = engine::RecordingAudio::Call;
using services_test::LogCapture;
using services_test::ScopedResources;
using services_test::TempFolder;
using services_test::writeFile;

// Checks the call record of RecordingAudio, its volume limits and its answer to missing files. The
// fixture puts one effect file into a temporary resource folder, and the tests drive the player
// and compare calls(), the returned ids and the log. The volume cases need no files, so they make
// a player of their own.
class RecordingAudio : public ::testing::Test {
  protected:
    RecordingAudio() : resources_(folder_.path(), {"res"}) {
        writeFile(folder_ / "res/click.mp3", "ID3");
    }
    // Declared before resources_, because members are initialised in this order and resources_ is
    // built from folder_.path().
    TempFolder folder_;
    ScopedResources resources_;
    engine::RecordingAudio audio_;
};

TEST_F(RecordingAudio, KeepsEveryCallInOrderWithTheVolumeInForce) {
    audio_.preloadEffect("click.mp3");
    audio_.setEffectsVolume(0.5f);
    const unsigned first = audio_.playEffect("click.mp3");
    const unsigned second = audio_.playEffect("click.mp3");
    audio_.unloadEffect("click.mp3");
    // An entry carries the volume in force once its call is done: the preload comes before the
    // change and has 1.0, while the Volume entry already has the new 0.5.
    EXPECT_EQ(audio_.calls(), (std::vector<Call>{{Call::Kind::Preload, "click.mp3", 1.0f},
                                                 {Call::Kind::Volume, "", 0.5f},
                                                 {Call::Kind::Play, "click.mp3", 0.5f},
                                                 {Call::Kind::Play, "click.mp3", 0.5f},
                                                 {Call::Kind::Unload, "click.mp3", 0.5f}}));
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
}

struct VolumeCase {
    const char* name;
    float given;
    float kept;
};

class EffectsVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(EffectsVolume, IsKeptBetweenZeroAndOne) {
    engine::RecordingAudio audio;
    audio.setEffectsVolume(GetParam().given);
    EXPECT_EQ(audio.getEffectsVolume(), GetParam().kept);
}

// NaN needs a case of its own, since its comparisons are false and a plain clamp would let it
// through; here it must become 0.
INSTANTIATE_TEST_SUITE_P(
    Volumes, EffectsVolume,
    ::testing::Values(VolumeCase{"Off", 0.0f, 0.0f}, VolumeCase{"Half", 0.5f, 0.5f},
                      VolumeCase{"Full", 1.0f, 1.0f}, VolumeCase{"TooLoud", 3.0f, 1.0f},
                      VolumeCase{"Negative", -1.0f, 0.0f},
                      VolumeCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f}),
    services_test::CaseName());

TEST_F(RecordingAudio, MissingFileIsRecordedPlaysNothingAndLogsOnce) {
    LogCapture log;
    EXPECT_EQ(audio_.playEffect("absent.mp3"), 0u);
    EXPECT_EQ(audio_.playEffect("absent.mp3"), 0u);
    audio_.preloadEffect("absent.mp3");
    EXPECT_EQ(audio_.calls().size(), 3u);
    // Three calls on the same missing file, two plays and a preload, share one log line.
    EXPECT_EQ(log.countContaining("absent.mp3"), 1u) << log.all();
}

}  // namespace

// What the mixer plays, read back from SDL's disk audio driver, which writes every buffer the
// device plays to a file: WAVE effects of known square waves, played through the backend's audio
// object, must come out scaled by the volume, summed, clamped at full scale, dropped beyond 16
// voices and followed by silence. The device is 44100 Hz 16-bit stereo, as asked for (the disk
// driver takes any format), so a stereo effect at 44100 Hz is played exactly as it is stored.
//
// Buffers go out as fast as the driver's delay lets them, not in step with the test, so where an
// effect starts in the file is not known: the checks look at which values occur, their sums and
// their order, never at an offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdl2_audio.h"
#include "sdl2_test_support.h"
#include "sdl2_wave_file.h"

namespace {

using Samples = std::vector<std::int16_t>;
using engine::sdl2::MixerAudio;

constexpr std::size_t kFrames = 44032;  // about a second; whole periods of the square wave
constexpr int kChannels = 2;

// Every effect played on a new backend's audio object goes to a file, read back once the device
// has closed.
class DiskOutput {
  public:
    DiskOutput() {
        sdl2_test::useOffscreenDrivers();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        // Milliseconds between buffers of 1024 frames: about ten times faster than they play.
        setenv("SDL_DISKAUDIODELAY", "2", 1);
    }
    ~DiskOutput() {
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        sdl2_test::useOffscreenDrivers();
    }
    DiskOutput(const DiskOutput&) = delete;
    DiskOutput& operator=(const DiskOutput&) = delete;

    // A stereo 44100 Hz WAVE of the square wave, written to the scratch folder.
    [[nodiscard]] std::string effect(int amplitude, sdl2_test::WaveFormat format = {},
                                     std::size_t frames = kFrames) const {
        const std::string path = folder_.file("square-" + std::to_string(amplitude) + "-" +
                                              std::to_string(format.channels) + "-" +
                                              std::to_string(format.rate) + ".wav");
        sdl2_test::writeFile(path, sdl2_test::squareWave(format, frames, amplitude));
        return path;
    }

    // Runs `play`, waits until no effect sounds and a few silent buffers have gone out, lets the
    // device close and returns every sample written.
    Samples record(const std::function<void(MixerAudio&)>& play) {
        {
            engine::Sdl2Backend backend;
            auto& audio = dynamic_cast<MixerAudio&>(backend.audio());
            play(audio);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (audio.soundingEffects() > 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(audio.soundingEffects(), 0) << "the effects end";
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        // The close runs on the audio thread; the next audio object's first call comes after it.
        sdl2_test::useOffscreenDrivers();
        {
            engine::Sdl2Backend next;
            next.audio().preloadEffect(TRELLINE_TEST_SOUND);
            EXPECT_TRUE(dynamic_cast<MixerAudio&>(next.audio()).isDeviceOpen());
        }
        const std::vector<unsigned char> bytes = sdl2_test::readFile(output_);
        Samples samples(bytes.size() / sizeof(std::int16_t));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
        return samples;
    }

  private:
    sdl2_test::TempFolder folder_;
    std::string output_ = folder_.file("output.raw");
};

std::int64_t sumOfMagnitudes(const Samples& samples) {
    std::int64_t sum = 0;
    for (const std::int16_t sample : samples) sum += std::abs(int{sample});
    return sum;
}

// The silence after the last effect: how many samples follow the last one that is not zero.
std::size_t trailingSilence(const Samples& samples) {
    const auto last = std::find_if(samples.rbegin(), samples.rend(),
                                   [](std::int16_t sample) { return sample != 0; });
    return static_cast<std::size_t>(last - samples.rbegin());
}

struct OutputCase {
    const char* name;
    float volume;
    int amplitude;  // of the one effect played
    int plays;      // times it is played at once
    int played;     // times the audio object says it played
    // The magnitudes the output's samples may have (besides 0), and those it must have: voices
    // started in the same buffer sound together throughout, those started in the next one
    // overlap all but a buffer, so which counts of voices are heard alone depends on timing.
    std::set<int> levels;
    std::set<int> peaks;
    // The sum of every sample's magnitude: each voice's samples, all of them, scaled by the volume
    // (when no sum is clamped).
    std::optional<std::int64_t> total;
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2EffectOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Sdl2EffectOutput, TheDevicePlaysTheScaledSumOfTheVoicesThenSilence) {
    const OutputCase& tested = GetParam();
    DiskOutput disk;
    const std::string effect = disk.effect(tested.amplitude);
    int played = 0;
    const Samples output = disk.record([&](MixerAudio& audio) {
        audio.setEffectsVolume(tested.volume);
        audio.preloadEffect(effect);
        for (int i = 0; i < tested.plays; ++i) played += audio.playEffect(effect) != 0 ? 1 : 0;
    });
    EXPECT_EQ(played, tested.played);
    ASSERT_GT(output.size(), kFrames * kChannels);
    std::set<int> seen;
    for (const std::int16_t sample : output) seen.insert(std::abs(int{sample}));
    seen.erase(0);
    EXPECT_TRUE(std::includes(tested.levels.begin(), tested.levels.end(), seen.begin(), seen.end()))
        << "a magnitude no sum of the voices has";
    EXPECT_TRUE(std::includes(seen.begin(), seen.end(), tested.peaks.begin(), tested.peaks.end()))
        << "the voices all sounding at once";
    if (tested.total) {
        EXPECT_EQ(sumOfMagnitudes(output), *tested.total);
    }
    EXPECT_GE(trailingSilence(output), std::size_t{1024} * kChannels) << "silence after the end";
}

constexpr std::int64_t kOneEffect = static_cast<std::int64_t>(kFrames) * kChannels;

std::set<int> multiplesOf(int step, int count) {
    std::set<int> multiples;
    for (int i = 1; i <= count; ++i) multiples.insert(step * i);
    return multiples;
}

// Square waves started in different buffers stay in step (a buffer is whole periods), so n voices
// at once sum to n times one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sdl2EffectOutput,
    ::testing::Values(
        OutputCase{
            "OneEffectAtFullVolumeAsStored", 1.0f, 8000, 1, 1, {8000}, {8000}, kOneEffect * 8000},
        OutputCase{
            "HalfVolumeHalvesEverySample", 0.5f, 8000, 1, 1, {4000}, {4000}, kOneEffect * 4000},
        OutputCase{"NoVolumeIsSilence", 0.0f, 8000, 1, 1, {}, {}, 0},
        OutputCase{"TwoOverlappingEffectsAreSummed",
                   1.0f,
                   6000,
                   2,
                   2,
                   {6000, 12000},
                   {12000},
                   2 * kOneEffect * 6000},
        OutputCase{"SumsBeyondFullScaleAreClampedNotWrapped",
                   1.0f,
                   30000,
                   2,
                   2,
                   {30000, 32767, 32768},
                   {32767, 32768},
                   std::nullopt},
        OutputCase{"AnEffectIsDroppedWhileSixteenSound",
                   1.0f,
                   1000,
                   17,
                   16,
                   multiplesOf(1000, 16),
                   {16000},
                   16 * kOneEffect * 1000}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Sdl2EffectOutputVolume, ANewVolumeReachesTheEffectsAlreadySounding) {
    DiskOutput disk;
    const std::string effect = disk.effect(8000, {}, kFrames * 4);
    const Samples output = disk.record([&](MixerAudio& audio) {
        ASSERT_NE(audio.playEffect(effect), 0U);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_GT(audio.soundingEffects(), 0) << "still sounding when the volume changes";
        audio.setEffectsVolume(0.5f);
    });
    const auto firstHalf = std::find_if(
        output.begin(), output.end(), [](std::int16_t sample) { return std::abs(sample) == 4000; });
    ASSERT_NE(firstHalf, output.end()) << "the rest of the effect at half volume";
    EXPECT_NE(std::find(output.begin(), firstHalf, 8000), firstHalf) << "its start at full volume";
    EXPECT_EQ(std::count_if(firstHalf, output.end(),
                            [](std::int16_t sample) { return std::abs(sample) == 8000; }),
              0)
        << "nothing at full volume after the change";
}

struct ConvertedCase {
    const char* name;
    sdl2_test::WaveFormat format;
    std::size_t frames;         // in the file
    std::size_t playedFrames;   // on the 44100 Hz device
    std::size_t framesAllowed;  // the resampler's give either way
    int largestAllowed;
    friend void PrintTo(const ConvertedCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2EffectOutputConverted : public ::testing::TestWithParam<ConvertedCase> {};

// An effect of another rate or channel count is converted to the device's once: it lasts as long
// as it should and sounds on both channels, at its own level.
TEST_P(Sdl2EffectOutputConverted, LastsItsTimeOnBothChannels) {
    const ConvertedCase& tested = GetParam();
    DiskOutput disk;
    const std::string effect = disk.effect(8000, tested.format, tested.frames);
    const Samples output =
        disk.record([&](MixerAudio& audio) { ASSERT_NE(audio.playEffect(effect), 0U); });
    const auto first =
        std::find_if(output.begin(), output.end(), [](std::int16_t sample) { return sample != 0; });
    ASSERT_NE(first, output.end()) << "the effect is heard";
    const std::size_t start = static_cast<std::size_t>(first - output.begin());
    const std::size_t length = output.size() - trailingSilence(output) - start;
    EXPECT_NEAR(static_cast<double>(length) / kChannels, static_cast<double>(tested.playedFrames),
                static_cast<double>(tested.framesAllowed));
    int largest = 0;
    for (std::size_t i = start; i + 1 < start + length; i += kChannels) {
        EXPECT_EQ(output[i], output[i + 1]) << "both channels alike at frame " << (i - start) / 2;
        largest = std::max(largest, std::abs(int{output[i]}));
        if (output[i] != output[i + 1]) break;
    }
    EXPECT_NEAR(largest, 8000, tested.largestAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Sdl2EffectOutputConverted,
    ::testing::Values(ConvertedCase{"MonoPlaysOnBothChannels", {1, 1, 44100, 16}, 4096, 4096, 0, 1},
                      ConvertedCase{
                          "HalfTheRateLastsAsLong", {1, 2, 22050, 16}, 4096, 8192, 64, 2500}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

// The sound decoder (backends/decode): the game's MP3 effects decode to what SDL_mixer, the library
// it replaced, decodes from them; WAVE files of each encoding to their samples; anything else,
// and damaged files, to an error that says why.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sdl2_audio.h"
#include "sdl2_test_support.h"
#include "sdl2_wave_file.h"
#include "sound_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool decode(const Bytes& file, engine::decode::Sound& sound, std::string& error) {
    return engine::decode::decodeSound(file.data(), file.size(), sound, error);
}

// The demo's click comes first, then the MP3 files sorted by path.
std::vector<std::string> shippedEffects() {
    std::vector<std::string> effects{TRELLINE_TEST_SOUND};
    // The list is a temporary that lives as long as the loop, so its strings can be moved out
    // through a non-const reference.
    for (std::string& effect : sdl2_test::filesEndingIn(TRELLINE_TEST_PICTURES, {".mp3"}))
        effects.push_back(std::move(effect));
    return effects;
}

// SDL_mixer on SDL's dummy driver, mono at 44100 Hz: the game's effects' own format, so its chunks
// are its decoder's samples as they are. SDL is started and stopped under the backend's lock, as
// the audio thread may still be closing an earlier test's device.
class MixerReference {
  public:
    // The driver variables are set first because SDL reads them when the audio subsystem starts.
    // Nothing throws on failure: `opened()` tells the test whether the reference can be used.
    MixerReference() {
        sdl2_test::useOffscreenDrivers();
        std::lock_guard lock(engine::sdl2::subsystemMutex());
        // SDL counts the starts of a subsystem, so the destructor may only give back a start that
        // succeeded.
        started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        Mix_Init(MIX_INIT_MP3);
        // The dummy driver opens one device at a time: an earlier test's may still be closing.
        for (int attempt = 0; attempt < 200 && !opened_; ++attempt) {
            // Tries stop at the first success. After 200 failures with 10 ms between them, about
            // two seconds, `opened_` stays false.
            opened_ = Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) == 0;
            if (!opened_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Undoes the constructor in reverse: device, MP3 support, then the subsystem.
    ~MixerReference() {
        std::lock_guard lock(engine::sdl2::subsystemMutex());
        if (opened_) Mix_CloseAudio();
        Mix_Quit();
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A copy would close the device and give back the subsystem a second time.
    MixerReference(const MixerReference&) = delete;
    MixerReference& operator=(const MixerReference&) = delete;

    [[nodiscard]] bool opened() const { return opened_; }
    [[nodiscard]] std::vector<std::int16_t> decode(const Bytes& file) const {
        // The stream reads straight from `file`, which therefore has to live through the call; the
        // final 1 has SDL_mixer close the stream itself.
        Mix_Chunk* chunk =
            Mix_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        // An empty result stands for a failed load, which the caller checks before comparing.
        if (chunk == nullptr) return {};
        const auto* samples = reinterpret_cast<const std::int16_t*>(chunk->abuf);
        // `alen` counts bytes, so 4608 of them are 2304 samples. They are copied because freeing
        // the chunk frees its buffer too.
        std::vector<std::int16_t> decoded(samples, samples + chunk->alen / sizeof(std::int16_t));
        Mix_FreeChunk(chunk);
        return decoded;
    }

  private:
    bool started_ = false;
    bool opened_ = false;
};

TEST(Sdl2SoundDecoder, EveryShippedEffectDecodesToSdlMixersSamples) {
    const std::vector<std::string> effects = shippedEffects();
    ASSERT_GE(effects.size(), 11U) << "the demo's click and the game's ten effects";
    // One reference serves all the files, so the device is opened just once.
    const MixerReference reference;
    ASSERT_TRUE(reference.opened()) << Mix_GetError();
    for (const std::string& path : effects) {
        SCOPED_TRACE(path);
        const Bytes file = sdl2_test::readFile(path);
        engine::decode::Sound sound;
        std::string error;
        ASSERT_TRUE(decode(file, sound, error)) << error;
        EXPECT_EQ(sound.rate, 44100);
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.samples.size(), sound.frames() * 1);
        const std::vector<std::int16_t> expected = reference.decode(file);
        ASSERT_FALSE(expected.empty()) << Mix_GetError();
        // A wrong length is reported here and the test goes on to compare the part both have.
        EXPECT_EQ(sound.frames(), expected.size());
        // Stopping at the shorter of the two keeps the loop inside both buffers when the lengths
        // differ.
        const std::size_t common = std::min(sound.samples.size(), expected.size());
        int largest = 0;
        for (std::size_t i = 0; i < common; ++i) {
            // The operands are promoted to int before subtracting, so even 32767 - (-32768) =
            // 65535 fits. Keeping only the largest gives one message per file instead of
            // thousands.
            largest = std::max(largest, std::abs(sound.samples[i] - expected[i]));
        }
        EXPECT_EQ(largest, 0) << "largest difference from SDL_mixer's samples";
    }
}

struct WaveCase {
    const char* name;
    sdl2_test::WaveFormat format;
    Bytes data;                          // the file's samples, as stored
    std::vector<std::int16_t> expected;  // the decoded samples
    int tolerance;                       // SDL converts through floats: 1 where it rounds
    // GoogleTest finds this by the argument's type and shows a case by its name, not by a dump of
    // its bytes.
    friend void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2SoundDecoderWave : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Sdl2SoundDecoderWave, DecodesToSigned16BitSamplesAtItsOwnRateAndChannels) {
    const WaveCase& wave = GetParam();
    engine::decode::Sound sound;
    std::string error;
    ASSERT_TRUE(decode(sdl2_test::waveFile(wave.format, wave.data), sound, error)) << error;
    EXPECT_EQ(sound.rate, static_cast<int>(wave.format.rate));
    EXPECT_EQ(sound.channels, wave.format.channels);
    // Fatal, as the loop below indexes the decoded samples by the expected count.
    ASSERT_EQ(sound.samples.size(), wave.expected.size());
    for (std::size_t i = 0; i < wave.expected.size(); ++i) {
        EXPECT_NEAR(sound.samples[i], wave.expected[i], wave.tolerance) << "sample " << i;
    }
}

// Copying the bits with memcpy is the defined way to see a float as an integer. 0.5f is
// 0x3F000000, stored as 00 00 00 3F.
Bytes littleEndianFloats(const std::vector<float>& values) {
    Bytes bytes;
    for (const float value : values) {
        std::uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        sdl2_test::putLittleEndian(bytes, word, 4);
    }
    return bytes;
}

// In the 16-bit case E8 03 is 0x03E8 = 1000 and 18 FC is 0xFC18 = -1000. Eight-bit samples are
// unsigned around 128, so 192 becomes (192 - 128) * 256 = 16384 and 255 becomes 127 * 256 = 32512.
// As a float, 0.5 becomes 16384; 1.0 has to stop at 32767, the largest 16-bit sample.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Sdl2SoundDecoderWave,
    ::testing::Values(
        WaveCase{"Pcm16Stereo",
                 {1, 2, 44100, 16},
                 {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80},
                 {1000, -1000, 32767, -32768},
                 0},
        WaveCase{"Pcm8Mono", {1, 1, 22050, 8}, {128, 192, 64, 255}, {0, 16384, -16384, 32512}, 1},
        WaveCase{"Float32Stereo",
                 {3, 2, 48000, 32},
                 littleEndianFloats({0.5f, -0.5f, 1.0f, -1.0f}),
                 {16384, -16384, 32767, -32767},
                 1}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct BadCase {
    const char* name;
    // A plain function pointer, so the bytes are made when the test runs, not while the suite is
    // being registered. The lambdas given for it must therefore capture nothing.
    Bytes (*file)();
    const char* error;  // a part of the error
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

Bytes click() {
    return sdl2_test::readFile(TRELLINE_TEST_SOUND);
}

Bytes goodWave() {
    return sdl2_test::squareWave({}, 256, 1000);
}

// Takes the file by value, so the caller's bytes stay whole. The minimum matters because resize
// would otherwise lengthen a shorter file with zeros.
Bytes firstBytes(Bytes file, std::size_t count) {
    file.resize(std::min(count, file.size()));
    return file;
}

// Directory order is unspecified, so which PNG comes back can vary; the test needs no particular
// one.
Bytes aPicture() {
    for (const auto& entry : std::filesystem::directory_iterator(TRELLINE_TEST_PICTURES)) {
        if (entry.path().extension() == ".png") return sdl2_test::readFile(entry.path().string());
    }
    return {};
}

class Sdl2SoundDecoderRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(Sdl2SoundDecoderRefuses, WithAnErrorThatSaysWhyAndNoSound) {
    const Bytes file = GetParam().file();
    engine::decode::Sound sound;
    // Eight samples are put in beforehand so that the check for emptiness shows the decoder
    // clearing them, not merely leaving an empty sound alone.
    sound.samples.assign(8, 1);  // whatever was there goes
    std::string error;
    EXPECT_FALSE(decode(file, sound, error));
    // Looks for a part of the message, so the rest of its wording can change without touching the
    // cases.
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_TRUE(sound.samples.empty());
    EXPECT_EQ(sound.rate, 0);
    EXPECT_EQ(sound.channels, 0);
}

// The expected texts separate three outcomes: a file not recognised, an MP3 recognised but without
// a whole frame, and a WAVE file that is broken. An MPEG frame header is 4 bytes, so a cut after 3
// leaves the first kind, and one after 100 the second.
INSTANTIATE_TEST_SUITE_P(
    Files, Sdl2SoundDecoderRefuses,
    ::testing::Values(
        BadCase{"Empty", [] { return Bytes{}; }, "not an MP3 or WAVE file"},
        BadCase{"Garbage",
                [] {
                    const std::string text(400, 'x');
                    return Bytes(text.begin(), text.end());
                },
                "not an MP3 or WAVE file"},
        BadCase{"Picture", aPicture, "not an MP3 or WAVE file"},
        BadCase{"Mp3CutInsideItsFirstFrameHeader", [] { return firstBytes(click(), 3); },
                "not an MP3 or WAVE file"},
        BadCase{"Mp3CutInsideItsFirstFrame", [] { return firstBytes(click(), 100); },
                "without a whole frame"},
        BadCase{"Id3TagWithoutAudio", [] { return Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}; },
                "without a whole frame"},
        BadCase{"WaveCutInsideItsHeader", [] { return firstBytes(goodWave(), 30); }, "WAVE"},
        BadCase{"WaveWithADamagedFormatChunkSize",
                [] {
                    Bytes file = goodWave();
                    // The RIFF header takes 12 bytes and the chunk's name 4, so its size starts at
                    // byte 16. It is stored little-endian, so changing the lowest byte is enough.
                    file[16] = 2;  // the "fmt " chunk's size, too short for its fields
                    return file;
                },
                "WAVE"},
        BadCase{"WaveOfAnUnknownEncoding",
                [] {
                    Bytes file = goodWave();
                    // The tag is the chunk's first field, right after the size, and little-endian:
                    // 34 12 reads as 0x1234.
                    file[20] = 0x34;  // the format tag
                    file[21] = 0x12;
                    return file;
                },
                "WAVE"},
        BadCase{"WaveCutInsideItsSamples",
                [] {
                    Bytes file = goodWave();
                    // Only the end goes, so the data chunk still claims its full length, 100 bytes
                    // more than are left.
                    return firstBytes(file, file.size() - 100);
                },
                "a chunk is longer than the rest of the file"},
        BadCase{"WaveWhoseSamplesClaimFourGigabytes",
                [] {
                    Bytes file = goodWave();
                    // Four FF bytes claim 4294967295 bytes. Added to the 44 where the samples
                    // start, that would wrap to 43 in 32 bits and seem to fit, so the case also
                    // covers how the length is compared.
                    std::fill(file.begin() + 40, file.begin() + 44, 0xFF);  // the "data" size
                    return file;
                },
                "a chunk is longer than the rest of the file"},
        BadCase{"WaveWithoutSamples", [] { return sdl2_test::waveFile({}, {}); }, "WAVE"}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

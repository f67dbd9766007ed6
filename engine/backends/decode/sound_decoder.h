#pragma once
// Sound effect files decoded to signed 16-bit samples, for the SDL2 backend's mixer. MP3 (any MPEG
// audio layer) goes through libmpg123 from memory, RIFF WAVE through SDL's WAVE reader; either
// keeps the file's own rate and channels, which the mixer converts to its device's once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::decode {

struct Sound {
    // Interleaved (left, right, left, ... for stereo), in the machine's byte order: whole frames,
    // so its size is frames() * channels.
    std::vector<std::int16_t> samples;
    int rate = 0;      // frames a second
    int channels = 0;  // 1 to 8
    [[nodiscard]] std::size_t frames() const {
        return channels == 0 ? 0 : samples.size() / static_cast<std::size_t>(channels);
    }
};

// Longer sounds are refused: a small damaged file must not claim gigabytes of samples.
inline constexpr int kMaxSoundSeconds = 600;

// Decodes an MP3 or RIFF WAVE file held in memory. False, with `error` saying why and `sound`
// empty, for any other file, a damaged, cut-off or empty one, or one longer than kMaxSoundSeconds
// at its rate. Safe on any thread.
bool decodeSound(const unsigned char* file, std::size_t size, Sound& sound, std::string& error);

}  // namespace engine::decode

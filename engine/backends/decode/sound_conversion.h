#pragma once
// Samples converted by SDL's audio converter to signed 16-bit, at another rate or channel count if
// asked: the WAVE reader's many sample formats, and an effect brought to its device's format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::decode {

// Converts `bytes` bytes of interleaved samples in SDL audio format `format` (an SDL_AudioFormat)
// at `rate` with `channels` to AUDIO_S16SYS at `toRate` with `toChannels`, into `out` (whole
// frames). False, with `error` saying why and `out` untouched, when SDL cannot convert them or
// they are more than its converter takes at once.
bool convertSamples(const void* samples, std::size_t bytes, std::uint16_t format, int channels,
                    int rate, int toChannels, int toRate, std::vector<std::int16_t>& out,
                    std::string& error);

}  // namespace engine::decode

/*
 * Wraps SDL's audio converter in one call that returns signed 16-bit samples in a vector. The
 * order is SDL's: build the conversion to learn len_mult, size the buffer from it, copy the
 * samples in, then convert in place.
 */
#include "sound_conversion.h"

#include <SDL.h>

#include <climits>
#include <cstring>
#include <utility>

namespace engine::decode {

bool convertSamples(const void* samples, std::size_t bytes, std::uint16_t format, int channels,
                    int rate, int toChannels, int toRate, std::vector<std::int16_t>& out,
                    std::string& error) {
    SDL_AudioCVT convert;
    // The counts are checked before the casts, since Uint8 would silently turn 257 channels into
    // 1.
    if (channels < 1 || channels > UCHAR_MAX || toChannels < 1 || toChannels > UCHAR_MAX ||
        SDL_BuildAudioCVT(&convert, format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                          static_cast<Uint8>(toChannels), toRate) < 0) {
        error = std::string("cannot convert its samples: ") + SDL_GetError();
        return false;
    }
    // SDL counts bytes in int, so the limit is divided by len_mult rather than risking overflow in
    // the product.
    if (bytes > static_cast<std::size_t>(INT_MAX / convert.len_mult)) {
        error = "too many samples to convert at once";
        return false;
    }
    // SDL converts in place, in a buffer len_mult times what it is given.
    std::vector<std::int16_t> converted((bytes * static_cast<std::size_t>(convert.len_mult) + 1) /
                                        sizeof(std::int16_t));
    std::memcpy(converted.data(), samples, bytes);
    convert.buf = reinterpret_cast<Uint8*>(converted.data());
    convert.len = static_cast<int>(bytes);
    // When nothing needs converting SDL_ConvertAudio is skipped, and this value gives the frame
    // count below.
    convert.len_cvt = convert.len;
    if (convert.needed != 0 && SDL_ConvertAudio(&convert) != 0) {
        error = std::string("cannot convert its samples: ") + SDL_GetError();
        return false;
    }
    // Both divisions round down, dropping an incomplete last frame: 4410 bytes of stereo are 2205
    // samples, so 1102 frames.
    const std::size_t frames = static_cast<std::size_t>(convert.len_cvt) / sizeof(std::int16_t) /
                               static_cast<std::size_t>(toChannels);
    converted.resize(frames * static_cast<std::size_t>(toChannels));
    converted.shrink_to_fit();
    out = std::move(converted);
    return true;
}

}  // namespace engine::decode

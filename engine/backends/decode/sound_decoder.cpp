#include "sound_decoder.h"

#include <SDL.h>
#include <mpg123.h>

#include <climits>
#include <cstring>
#include <memory>

#include "sound_conversion.h"

namespace engine::decode {

namespace {

bool isWave(const unsigned char* file, std::size_t size) {
    return size >= 12 && std::memcmp(file, "RIFF", 4) == 0 && std::memcmp(file + 8, "WAVE", 4) == 0;
}

// An ID3v2 tag, or an MPEG audio frame header (sync, then no reserved version, layer, bit rate or
// sampling rate) at the very start: libmpg123 itself would look for a frame anywhere in the first
// kilobytes and take any bytes that happen to look like one.
bool isMpegAudio(const unsigned char* file, std::size_t size) {
    if (size >= 10 && std::memcmp(file, "ID3", 3) == 0) return true;
    if (size < 4 || file[0] != 0xFF || (file[1] & 0xE0) != 0xE0) return false;
    const int version = (file[1] >> 3) & 3;
    const int layer = (file[1] >> 1) & 3;
    const int bitRate = file[2] >> 4;
    const int samplingRate = (file[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitRate != 15 && samplingRate != 3;
}

// ---- MP3: libmpg123 fed the whole file, every frame as signed 16-bit at the file's own rate ----

using Mpg123 = std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)>;

// A decoder that gives only signed 16-bit samples, mono or stereo, at any rate libmpg123 knows.
Mpg123 newMpg123(std::string& error) {
    // Needed before libmpg123 1.27, a no-op since; once for the process.
    static const int started = mpg123_init();
    int status = started;
    Mpg123 decoder(status == MPG123_OK ? mpg123_new(nullptr, &status) : nullptr, &mpg123_delete);
    if (decoder == nullptr) {
        error = std::string("libmpg123: ") + mpg123_plain_strerror(status);
        return decoder;
    }
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    bool set = mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) == MPG123_OK &&
               mpg123_format_none(decoder.get()) == MPG123_OK;
    for (std::size_t i = 0; set && i < rateCount; ++i) {
        set = mpg123_format(decoder.get(), rates[i], MPG123_MONO | MPG123_STEREO,
                            MPG123_ENC_SIGNED_16) == MPG123_OK;
    }
    if (!set || mpg123_open_feed(decoder.get()) != MPG123_OK) {
        error = std::string("libmpg123: ") + mpg123_strerror(decoder.get());
        decoder.reset();
    }
    return decoder;
}

bool decodeMp3(const unsigned char* file, std::size_t size, Sound& sound, std::string& error) {
    Mpg123 decoder = newMpg123(error);
    if (decoder == nullptr) return false;
    if (mpg123_feed(decoder.get(), file, size) != MPG123_OK) {
        error = std::string("MP3: ") + mpg123_strerror(decoder.get());
        return false;
    }
    // Samples are read straight into the sound, a block at a time.
    constexpr std::size_t kBlock = 16384;
    std::size_t used = 0;
    for (;;) {
        sound.samples.resize(used + kBlock);
        std::size_t bytes = 0;
        const int status = mpg123_read(decoder.get(), sound.samples.data() + used,
                                       kBlock * sizeof(std::int16_t), &bytes);
        used += bytes / sizeof(std::int16_t);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(decoder.get(), &rate, &channels, &encoding);
            if (sound.channels != 0 && (rate != sound.rate || channels != sound.channels)) {
                error = "MP3 file whose rate or channels change midway";
                return false;
            }
            sound.rate = static_cast<int>(rate);
            sound.channels = channels;
        } else if (status == MPG123_NEED_MORE || status == MPG123_DONE) {
            break;  // the whole file is read
        } else if (status != MPG123_OK) {
            error = std::string("MP3: ") + mpg123_strerror(decoder.get());
            return false;
        }
        if (sound.channels != 0 &&
            used / static_cast<std::size_t>(sound.channels) >
                static_cast<std::size_t>(kMaxSoundSeconds) * static_cast<std::size_t>(sound.rate)) {
            error = "MP3 file longer than a sound effect can be";
            return false;
        }
    }
    if (sound.channels == 0 || used == 0) {
        error = "MP3 file without a whole frame (empty or cut off)";
        return false;
    }
    sound.samples.resize(used - used % static_cast<std::size_t>(sound.channels));
    sound.samples.shrink_to_fit();
    return true;
}

// ---- RIFF WAVE: SDL's reader (PCM, float, ADPCM, A-law, mu-law), then signed 16-bit ----

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

// False when a chunk up to the samples claims more bytes than the file has left: SDL's reader
// would first allocate what the chunk claims, up to 4 GiB, for a file that is cut off or damaged.
bool chunksFitInFile(const unsigned char* file, std::size_t size) {
    std::size_t at = 12;  // after "RIFF", the RIFF size and "WAVE"
    while (size - at >= 8) {
        const std::uint32_t length = littleEndian32(file + at + 4);
        if (length > size - at - 8) return false;
        if (std::memcmp(file + at, "data", 4) == 0) return true;
        at += 8 + std::size_t{length} + (length & 1);
        if (at >= size) break;
    }
    return true;  // SDL's reader says what is missing
}

using WaveSamples = std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)>;

bool decodeWave(const unsigned char* file, std::size_t size, Sound& sound, std::string& error) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        error = "WAVE file too large";
        return false;
    }
    if (!chunksFitInFile(file, size)) {
        error = "WAVE file cut off or damaged: a chunk is longer than the rest of the file";
        return false;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(file, static_cast<int>(size));
    if (stream == nullptr) {
        error = std::string("WAVE: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec wave{};
    Uint8* read = nullptr;
    Uint32 length = 0;
    // The stream is closed by the reader whatever it finds (freesrc).
    if (SDL_LoadWAV_RW(stream, 1, &wave, &read, &length) == nullptr) {
        error = std::string("WAVE: ") + SDL_GetError();
        return false;
    }
    const WaveSamples samples(read, &SDL_FreeWAV);
    if (wave.channels < 1 || wave.channels > 8 || wave.freq <= 0) {
        error = "WAVE file of " + std::to_string(wave.channels) + " channels at " +
                std::to_string(wave.freq) + " Hz";
        return false;
    }
    const std::size_t frameBytes =
        static_cast<std::size_t>(SDL_AUDIO_BITSIZE(wave.format) / 8) * wave.channels;
    const std::size_t frames = frameBytes == 0 ? 0 : length / frameBytes;
    if (frames == 0) {
        error = "WAVE file without samples";
        return false;
    }
    if (frames > static_cast<std::size_t>(kMaxSoundSeconds) * static_cast<std::size_t>(wave.freq)) {
        error = "WAVE file longer than a sound effect can be";
        return false;
    }
    if (!convertSamples(samples.get(), frames * frameBytes, wave.format, wave.channels, wave.freq,
                        wave.channels, wave.freq, sound.samples, error)) {
        error = "WAVE file: " + error;
        return false;
    }
    sound.rate = wave.freq;
    sound.channels = wave.channels;
    return true;
}

}  // namespace

bool decodeSound(const unsigned char* file, std::size_t size, Sound& sound, std::string& error) {
    sound = Sound{};
    bool decoded = false;
    if (isWave(file, size)) {
        decoded = decodeWave(file, size, sound, error);
    } else if (isMpegAudio(file, size)) {
        decoded = decodeMp3(file, size, sound, error);
    } else {
        error = "not an MP3 or WAVE file";
    }
    if (!decoded) sound = Sound{};
    return decoded;
}

}  // namespace engine::decode

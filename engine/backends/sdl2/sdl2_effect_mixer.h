#pragma once
// Sound effects mixed by our own code on one SDL audio device.
//
// Each effect is converted once, when it is loaded, to the device's own rate and channels, so the
// device's callback only adds samples: every sounding voice summed in 32 bits, times the volume,
// clamped to 16 bits. The callback allocates nothing and waits for nothing; SDL holds the device's
// lock around it, and starting, stopping and freeing voices here take that lock. Not thread-safe
// otherwise: one thread makes every call (the audio thread of sdl2_audio.cpp). Some drivers open
// a device only once, so a process has one mixer per device, shared by whoever plays on it.
#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sound_decoder.h"

namespace engine::sdl2 {

class EffectMixer {
  public:
    static constexpr int kVoices = 16;  // effects that can sound at once
    using EffectId = unsigned;          // 0 is no effect

    EffectMixer() = default;
    // Closes the device if open.
    ~EffectMixer();
    EffectMixer(const EffectMixer&) = delete;
    EffectMixer& operator=(const EffectMixer&) = delete;

    // Starts SDL's audio and opens the default device, asking for 44100 Hz, 16-bit stereo in
    // buffers of 1024 frames and taking the rate, channels and buffer size the device gives. False,
    // with `problem` the line to log, when SDL has no audio or the device cannot open.
    bool open(std::string& problem);
    // Closes the device (SDL lets it play out its last buffers first), then frees every effect and
    // stops SDL's audio.
    void close();
    [[nodiscard]] bool isOpen() const { return device_ != 0; }

    // Keeps `sound`, converted to the device's rate and channels, until it is unloaded or the
    // device closes. 0, with `error` set, when it is not open or the sound cannot be converted.
    EffectId load(decode::Sound sound, std::string& error);
    // Starts the effect on a free voice. False when it is not loaded, or when every voice is
    // sounding: the effect is dropped, which is what a short click should do.
    bool play(EffectId effect);
    // Stops the effect's voices, then frees it.
    void unload(EffectId effect);
    // 0 to 1 (outside it is clamped), for every voice, those already sounding too.
    void setVolume(float volume);
    [[nodiscard]] int soundingVoices() const;

  private:
    // The volume is a fraction of kUnity: 16 full-scale voices times kUnity still fit in 32 bits.
    static constexpr int kUnity = 256;
    // The callback sums this many samples at a time.
    static constexpr std::size_t kBlock = 2048;

    struct Voice {
        const std::vector<std::int16_t>* effect = nullptr;  // null: the voice is free
        std::size_t at = 0;                                 // the next sample it adds
    };

    static void SDLCALL fill(void* mixer, Uint8* stream, int bytes);
    void mix(std::int16_t* out, std::size_t samples);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec played_{};  // what the device plays: its rate and channels, 16-bit samples
    // In the device's format. Only this thread changes it; the callback reads an effect through
    // the voices, and none is freed while a voice holds it.
    std::map<EffectId, std::vector<std::int16_t>> effects_;
    EffectId lastId_ = 0;
    std::array<Voice, kVoices> voices_{};      // under the device's lock
    std::array<std::int32_t, kBlock> sums_{};  // the callback's alone
    std::atomic<int> gain_{kUnity};            // read by the callback on every buffer
};

}  // namespace engine::sdl2

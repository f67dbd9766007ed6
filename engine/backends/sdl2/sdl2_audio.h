#pragma once
// Sound effects: MP3 and WAVE files decoded by our own decoder (backends/decode) and mixed by our
// own mixer (sdl2_effect_mixer.h) on an SDL audio device.
//
// Every call on the mixer runs on one audio thread of the process, in the order the calls were
// made, so opening the device (on the first effect loaded or played), decoding effects and closing
// the device (when the audio object goes) never hold up the frame loop: a program that ends while
// its device is still closing does not wait for it, and the next audio object of the same process
// opens the device after that close. Only playEffect, isDeviceOpen and soundingEffects wait, for
// their own answer (and so for every call made before them). A program that plays nothing never
// opens the device nor starts the thread.
//
// When the device cannot open, that is logged once and every later call is silently ignored (the
// volume is still kept). Effect names go through the resource search path; each file is read and
// decoded once, when it is first loaded or played.
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio.h"

namespace engine::sdl2 {

// Held around SDL_InitSubSystem and SDL_QuitSubSystem anywhere in the backend: the audio thread
// starts and stops SDL's audio while the main thread may start or stop its video, and SDL counts
// its subsystems' users without a lock.
std::mutex& subsystemMutex();

class MixerAudio : public Audio {
  public:
    MixerAudio();
    // Hands the closing of the device (if open) to the audio thread and returns at once.
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

    // True once the device is open (it opens on first use).
    [[nodiscard]] bool isDeviceOpen() const;
    // How many effects are sounding on the device, this object's and any other's (0 until this
    // object has opened it).
    [[nodiscard]] int soundingEffects() const;

  private:
    struct Mixer;  // touched on the audio thread only
    // The first call that needs the mixer starts the audio thread's work for this object.
    void start();

    std::shared_ptr<Mixer> mixer_;
    float volume_ = 1.0f;
    unsigned nextId_ = 1;
    bool started_ = false;
};

}  // namespace engine::sdl2

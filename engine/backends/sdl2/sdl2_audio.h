#pragma once
// Sound effects through SDL_mixer.
//
// The device opens on the first effect loaded or played, so a program that plays nothing never
// touches it. When it cannot open, that is logged once and every later call is silently ignored
// (the volume is still kept). Effect names go through the resource search path.
#include <SDL_mixer.h>

#include <map>
#include <set>
#include <string>

#include "engine/audio.h"

namespace engine::sdl2 {

class MixerAudio : public Audio {
  public:
    MixerAudio() = default;
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

    // True once the device is open (it opens on first use).
    [[nodiscard]] bool isDeviceOpen() const { return state_ == State::Open; }

  private:
    enum class State { Closed, Open, Unavailable };
    bool openDevice();
    Mix_Chunk* chunkFor(const std::string& file);
    void applyVolume();

    State state_ = State::Closed;
    float volume_ = 1.0f;
    std::map<std::string, Mix_Chunk*> chunks_;  // by the name the game used
    std::set<std::string> reported_;            // names already logged as unplayable
    unsigned nextId_ = 1;
};

}  // namespace engine::sdl2

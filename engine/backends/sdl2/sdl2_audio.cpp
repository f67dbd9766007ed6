#include "sdl2_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine::sdl2 {

namespace {
constexpr const char* kTag = "sdl2";
constexpr int kChannels = 16;  // effects that can sound at once
// How many mixers are open in the process: SDL_mixer's decoders are unloaded when the last closes.
int openMixers = 0;
}  // namespace

MixerAudio::~MixerAudio() {
    if (state_ != State::Open) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    if (--openMixers == 0) Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::openDevice() {
    if (state_ == State::Open) return true;
    if (state_ == State::Unavailable) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state_ = State::Unavailable;
        logWarning(kTag, std::string("no audio device, effects are silent: ") + SDL_GetError());
        return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        logWarning(kTag, std::string("SDL_mixer has no MP3 decoder: ") + Mix_GetError());
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        state_ = State::Unavailable;
        logWarning(kTag, std::string("cannot open the audio device, effects are silent: ") +
                             Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    ++openMixers;
    Mix_AllocateChannels(kChannels);
    state_ = State::Open;
    applyVolume();
    return true;
}

void MixerAudio::applyVolume() {
    if (state_ != State::Open) return;
    Mix_Volume(-1, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

void MixerAudio::setEffectsVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    applyVolume();
}

Mix_Chunk* MixerAudio::chunkFor(const std::string& file) {
    if (auto found = chunks_.find(file); found != chunks_.end()) return found->second;
    if (reported_.contains(file) || !openDevice()) return nullptr;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        reported_.insert(file);
        logError(kTag, "sound effect '" + file + "' is not in the resource search path");
        return nullptr;
    }
    // The stream is closed here, not by the mixer: SDL_mixer 2.6 leaks it when the file is not
    // audio.
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* chunk = stream == nullptr ? nullptr : Mix_LoadWAV_RW(stream, 0);
    if (stream != nullptr) SDL_RWclose(stream);
    if (chunk == nullptr) {
        reported_.insert(file);
        logError(kTag, "cannot decode sound effect '" + path + "': " + Mix_GetError());
        return nullptr;
    }
    chunks_[file] = chunk;
    return chunk;
}

void MixerAudio::preloadEffect(const std::string& file) {
    chunkFor(file);
}

unsigned MixerAudio::playEffect(const std::string& file) {
    Mix_Chunk* chunk = chunkFor(file);
    if (chunk == nullptr) return 0;
    if (Mix_PlayChannel(-1, chunk, 0) < 0) {
        // Every channel busy: the effect is dropped, which is what a short click should do.
        return 0;
    }
    const unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 means "nothing played"
    return id;
}

void MixerAudio::unloadEffect(const std::string& file) {
    reported_.erase(file);
    auto found = chunks_.find(file);
    if (found == chunks_.end()) return;
    // A chunk still sounding must not be freed under the mixer.
    for (int channel = 0; channel < kChannels; ++channel) {
        if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == found->second) {
            Mix_HaltChannel(channel);
        }
    }
    Mix_FreeChunk(found->second);
    chunks_.erase(found);
}

}  // namespace engine::sdl2

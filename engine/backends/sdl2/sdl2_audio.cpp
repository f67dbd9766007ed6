#include "sdl2_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine::sdl2 {

namespace {

constexpr const char* kTag = "sdl2";
constexpr int kChannels = 16;  // effects that can sound at once

// The one thread of the process that calls SDL_mixer. Made on first use and never destroyed: when
// the program ends it may still be closing a device, and the program does not wait for that.
class AudioThread {
  public:
    static AudioThread& instance() {
        static AudioThread* thread = new AudioThread();
        return *thread;
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Runs `task` after everything posted before it and returns its result.
    template <typename Result>
    Result call(std::function<Result()> task) {
        std::promise<Result> promise;
        std::future<Result> result = promise.get_future();
        post([&promise, &task] { promise.set_value(task()); });
        return result.get();
    }

  private:
    AudioThread() {
        std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

// Mixers open in the process (audio thread only): SDL_mixer's decoders go when the last closes.
int openMixers = 0;

// SDL_mixer, loaded on the audio thread when the first device opens: it and the decoders it
// brings are a good part of what a program would otherwise load and map at its start, for effects
// that may never play. Loaded once and never unloaded.
struct MixerLibrary {
    decltype(&Mix_Init) init = nullptr;
    decltype(&Mix_Quit) quit = nullptr;
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
    decltype(&Mix_LoadWAV_RW) loadWav = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) playChannel = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Playing) playing = nullptr;
    decltype(&Mix_GetChunk) getChunk = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
    return function != nullptr;
}

// The library, or null with SDL's error set when it cannot be loaded.
const MixerLibrary* mixerLibrary() {
    static const MixerLibrary* loaded = []() -> const MixerLibrary* {
        void* library = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
        if (library == nullptr) return nullptr;
        static MixerLibrary mixer;
        const bool complete = resolve(library, "Mix_Init", mixer.init) &&
                              resolve(library, "Mix_Quit", mixer.quit) &&
                              resolve(library, "Mix_OpenAudio", mixer.openAudio) &&
                              resolve(library, "Mix_CloseAudio", mixer.closeAudio) &&
                              resolve(library, "Mix_AllocateChannels", mixer.allocateChannels) &&
                              resolve(library, "Mix_Volume", mixer.volume) &&
                              resolve(library, "Mix_LoadWAV_RW", mixer.loadWav) &&
                              resolve(library, "Mix_FreeChunk", mixer.freeChunk) &&
                              resolve(library, "Mix_PlayChannelTimed", mixer.playChannel) &&
                              resolve(library, "Mix_HaltChannel", mixer.haltChannel) &&
                              resolve(library, "Mix_Playing", mixer.playing) &&
                              resolve(library, "Mix_GetChunk", mixer.getChunk);
        return complete ? &mixer : nullptr;
    }();
    return loaded;
}

}  // namespace

std::mutex& subsystemMutex() {
    static std::mutex mutex;
    return mutex;
}

// What one audio object has on the mixer. Lives as long as a task of the audio thread holds it, so
// the close still has it after the object itself is gone.
struct MixerAudio::Mixer {
    enum class State { Closed, Open, Unavailable };

    bool open();
    void close();
    void applyVolume() const;
    // The decoded effect, decoding it on first use; null (logged once) when it cannot be.
    Mix_Chunk* chunkFor(const std::string& file, const std::string& path);
    unsigned play(const std::string& file, const std::string& path);
    void unload(const std::string& file);

    const MixerLibrary* mix = nullptr;  // set while open
    State state = State::Closed;
    float volume = 1.0f;
    std::map<std::string, Mix_Chunk*> chunks;  // by the name the game used
    std::set<std::string> reported;            // names already logged as unplayable
};

bool MixerAudio::Mixer::open() {
    if (state == State::Open) return true;
    if (state == State::Unavailable) return false;
    bool started = false;
    {
        std::lock_guard lock(subsystemMutex());
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started) {
        state = State::Unavailable;
        logWarning(kTag, std::string("no audio device, effects are silent: ") + SDL_GetError());
        return false;
    }
    const MixerLibrary* library = mixerLibrary();
    if (library == nullptr) {
        state = State::Unavailable;
        logWarning(kTag,
                   std::string("cannot load SDL_mixer, effects are silent: ") + SDL_GetError());
        std::lock_guard lock(subsystemMutex());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if ((library->init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        logWarning(kTag, std::string("SDL_mixer has no MP3 decoder: ") + Mix_GetError());
    }
    if (library->openAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        state = State::Unavailable;
        logWarning(kTag, std::string("cannot open the audio device, effects are silent: ") +
                             Mix_GetError());
        std::lock_guard lock(subsystemMutex());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    ++openMixers;
    mix = library;
    mix->allocateChannels(kChannels);
    state = State::Open;
    applyVolume();
    return true;
}

// SDL waits for the device to drain here (about three buffers), which is why nobody waits for it.
void MixerAudio::Mixer::close() {
    if (state != State::Open) return;
    mix->haltChannel(-1);
    for (auto& [name, chunk] : chunks) mix->freeChunk(chunk);
    chunks.clear();
    mix->closeAudio();
    if (--openMixers == 0) mix->quit();
    std::lock_guard lock(subsystemMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state = State::Closed;
    mix = nullptr;
}

void MixerAudio::Mixer::applyVolume() const {
    if (state != State::Open) return;
    mix->volume(-1, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

Mix_Chunk* MixerAudio::Mixer::chunkFor(const std::string& file, const std::string& path) {
    if (auto found = chunks.find(file); found != chunks.end()) return found->second;
    if (reported.contains(file) || !open()) return nullptr;
    if (path.empty()) {
        reported.insert(file);
        logError(kTag, "sound effect '" + file + "' is not in the resource search path");
        return nullptr;
    }
    // The stream is closed here, not by the mixer: SDL_mixer 2.6 leaks it when the file is not
    // audio.
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* chunk = stream == nullptr ? nullptr : mix->loadWav(stream, 0);
    if (stream != nullptr) SDL_RWclose(stream);
    if (chunk == nullptr) {
        reported.insert(file);
        logError(kTag, "cannot decode sound effect '" + path + "': " + Mix_GetError());
        return nullptr;
    }
    chunks[file] = chunk;
    return chunk;
}

unsigned MixerAudio::Mixer::play(const std::string& file, const std::string& path) {
    Mix_Chunk* chunk = chunkFor(file, path);
    if (chunk == nullptr) return 0;
    // Every channel busy: the effect is dropped, which is what a short click should do.
    return mix->playChannel(-1, chunk, 0, -1) < 0 ? 0 : 1;
}

void MixerAudio::Mixer::unload(const std::string& file) {
    reported.erase(file);
    auto found = chunks.find(file);
    if (found == chunks.end()) return;
    // A chunk still sounding must not be freed under the mixer.
    for (int channel = 0; channel < kChannels; ++channel) {
        if (mix->playing(channel) != 0 && mix->getChunk(channel) == found->second) {
            mix->haltChannel(channel);
        }
    }
    mix->freeChunk(found->second);
    chunks.erase(found);
}

// --- the audio object (main thread) ------------------------------------------------------------

MixerAudio::MixerAudio() : mixer_(std::make_shared<Mixer>()) {}

MixerAudio::~MixerAudio() {
    if (!started_) return;
    AudioThread::instance().post([mixer = mixer_] { mixer->close(); });
}

void MixerAudio::start() {
    if (started_) return;
    started_ = true;
    AudioThread::instance().post([mixer = mixer_, volume = volume_] { mixer->volume = volume; });
}

bool MixerAudio::isDeviceOpen() const {
    if (!started_) return false;
    return AudioThread::instance().call<bool>(
        [mixer = mixer_] { return mixer->state == Mixer::State::Open; });
}

void MixerAudio::setEffectsVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (!started_) return;  // given to the mixer when it starts
    AudioThread::instance().post([mixer = mixer_, volume = volume_] {
        mixer->volume = volume;
        mixer->applyVolume();
    });
}

void MixerAudio::preloadEffect(const std::string& file) {
    start();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    AudioThread::instance().post([mixer = mixer_, file, path] { mixer->chunkFor(file, path); });
}

unsigned MixerAudio::playEffect(const std::string& file) {
    start();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    const unsigned played = AudioThread::instance().call<unsigned>(
        [mixer = mixer_, file, path] { return mixer->play(file, path); });
    if (played == 0) return 0;
    const unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 means "nothing played"
    return id;
}

void MixerAudio::unloadEffect(const std::string& file) {
    if (!started_) return;
    AudioThread::instance().post([mixer = mixer_, file] { mixer->unload(file); });
}

}  // namespace engine::sdl2

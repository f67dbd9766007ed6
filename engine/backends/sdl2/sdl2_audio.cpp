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
#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/whole_file.h"
#include "sdl2_effect_mixer.h"
#include "sound_decoder.h"

namespace engine::sdl2 {

namespace {

constexpr const char* kTag = "sdl2";

// The one thread of the process that opens and closes audio devices and decodes and starts
// effects (SDL's own thread of each device mixes them). Made on first use and never destroyed:
// when the program ends it may still be closing a device, and the program does not wait for that.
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

// The device every audio object of the process plays on (audio thread only), as SDL opens some
// drivers' one device only once: opened by the first object that needs it, closed when the last
// open one goes. Never destroyed, like the thread.
EffectMixer& deviceMixer() {
    static EffectMixer* mixer = new EffectMixer();
    return *mixer;
}
int openMixers = 0;  // audio objects that have the device open (audio thread only)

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
    // The effect on the device, read and decoded on first use; 0 (logged once) when it cannot be.
    EffectMixer::EffectId ready(const std::string& file, const std::string& path);
    unsigned play(const std::string& file, const std::string& path);
    void unload(const std::string& file);

    State state = State::Closed;
    float volume = 1.0f;
    std::map<std::string, EffectMixer::EffectId> effects;  // by the name the game used
    std::set<std::string> reported;                        // names already logged as unplayable
};

bool MixerAudio::Mixer::open() {
    if (state == State::Open) return true;
    if (state == State::Unavailable) return false;
    std::string problem;
    if (openMixers == 0 && !deviceMixer().open(problem)) {
        state = State::Unavailable;
        logWarning(kTag, problem);
        return false;
    }
    ++openMixers;
    deviceMixer().setVolume(volume);
    state = State::Open;
    return true;
}

// SDL lets the device play out its last buffers here, which is why nobody waits for it.
void MixerAudio::Mixer::close() {
    if (state != State::Open) return;
    for (const auto& [name, effect] : effects) deviceMixer().unload(effect);
    effects.clear();
    if (--openMixers == 0) deviceMixer().close();
    state = State::Closed;
}

EffectMixer::EffectId MixerAudio::Mixer::ready(const std::string& file, const std::string& path) {
    if (auto found = effects.find(file); found != effects.end()) return found->second;
    if (reported.contains(file) || !open()) return 0;
    if (path.empty()) {
        reported.insert(file);
        logError(kTag, "sound effect '" + file + "' is not in the resource search path");
        return 0;
    }
    std::string why;
    decode::Sound sound;
    std::vector<unsigned char> bytes;
    if (readWholeFile(path, bytes, &why) == WholeFileStatus::Read &&
        decode::decodeSound(bytes.data(), bytes.size(), sound, why)) {
        if (const EffectMixer::EffectId effect = deviceMixer().load(std::move(sound), why)) {
            effects[file] = effect;
            return effect;
        }
    }
    reported.insert(file);
    logError(kTag, "cannot decode sound effect '" + path + "': " + why);
    return 0;
}

unsigned MixerAudio::Mixer::play(const std::string& file, const std::string& path) {
    const EffectMixer::EffectId effect = ready(file, path);
    return effect != 0 && deviceMixer().play(effect) ? 1 : 0;
}

void MixerAudio::Mixer::unload(const std::string& file) {
    reported.erase(file);
    const auto found = effects.find(file);
    if (found == effects.end()) return;
    deviceMixer().unload(found->second);
    effects.erase(found);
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

int MixerAudio::soundingEffects() const {
    if (!started_) return 0;
    return AudioThread::instance().call<int>([mixer = mixer_] {
        return mixer->state == Mixer::State::Open ? deviceMixer().soundingVoices() : 0;
    });
}

void MixerAudio::setEffectsVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (!started_) return;  // given to the mixer when it starts
    AudioThread::instance().post([mixer = mixer_, volume = volume_] {
        mixer->volume = volume;
        if (mixer->state == Mixer::State::Open) deviceMixer().setVolume(volume);
    });
}

void MixerAudio::preloadEffect(const std::string& file) {
    start();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    AudioThread::instance().post([mixer = mixer_, file, path] { mixer->ready(file, path); });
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

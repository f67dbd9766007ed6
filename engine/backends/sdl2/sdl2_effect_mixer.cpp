/*
 * Keeps effects as 16-bit samples in the device's format and adds the sounding ones together
 * whenever SDL asks for a buffer. After open, load stores an effect and play points a free voice
 * at it; from then on SDL's callback, through fill and mix, moves the voice along and frees it at
 * the effect's end. The voices are shared with the callback under the device's lock, while the
 * volume crosses over in an atomic. A voice points into the stored effects, so its pointer must be
 * cleared before its effect is freed.
 */
#include "sdl2_effect_mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "sdl2_audio.h"
#include "sound_conversion.h"

namespace engine::sdl2 {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

// The samples `sound` gives on a device of `device`'s rate and channels (16-bit, as the mixer
// opens it): its own when they match, else converted once. Empty, with `error` set, when they
// cannot be converted.
std::vector<std::int16_t> converted(decode::Sound sound, const SDL_AudioSpec& device,
                                    std::string& error) {
    // The usual case when the device gives what was asked for: the samples are moved, not copied.
    if (sound.rate == device.freq && sound.channels == device.channels)
        return std::move(sound.samples);
    std::vector<std::int16_t> samples;
    if (!decode::convertSamples(sound.samples.data(), sound.samples.size() * sizeof(std::int16_t),
                                AUDIO_S16SYS, sound.channels, sound.rate, device.channels,
                                device.freq, samples, error)) {
        error = "at the device's rate and channels: " + error;
        return {};
    }
    if (samples.empty()) error = "nothing left of it at the device's rate";
    return samples;
}

}  // namespace

EffectMixer::~EffectMixer() {
    close();
}

// Each successful open holds one use of SDL's audio, given back by close; a failed open gives it
// back itself.
bool EffectMixer::open(std::string& problem) {
    if (device_ != 0) return true;
    {
        // The inner block releases the lock before the device is opened. The failure path below
        // locks the same mutex again, which would deadlock if it were still held.
        std::lock_guard lock(subsystemMutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            problem = std::string("no audio device, effects are silent: ") + SDL_GetError();
            return false;
        }
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &EffectMixer::fill;
    wanted.userdata = this;
    // Any other sample format is SDL's to convert to: the callback mixes 16-bit samples.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &played_,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        problem =
            std::string("cannot open the audio device, effects are silent: ") + SDL_GetError();
        std::lock_guard lock(subsystemMutex());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused, so the callback first runs after this line, when `device_` and
    // `played_` are set.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void EffectMixer::close() {
    if (device_ == 0) return;
    // The callback has run for the last time once this returns.
    SDL_CloseAudioDevice(device_);
    // No lock is needed with the callback finished. `lastId_` is not reset, so ids from before the
    // close do not come to mean newly loaded effects.
    device_ = 0;
    voices_ = {};
    effects_.clear();
    std::lock_guard lock(subsystemMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

EffectMixer::EffectId EffectMixer::load(decode::Sound sound, std::string& error) {
    if (device_ == 0) {
        error = "the audio device is not open";
        return 0;
    }
    std::vector<std::int16_t> samples = converted(std::move(sound), played_, error);
    if (samples.empty()) return 0;
    // 0 means no effect, so it is skipped when the counter wraps: after 4294967295 comes 1.
    if (++lastId_ == 0) ++lastId_;
    // Done without the device's lock: adding to a map does not move its other entries, so the
    // pointers held by sounding voices stay good.
    effects_[lastId_] = std::move(samples);
    return lastId_;
}

// An effect may sound on several voices at once, each with its own position. With the device
// closed no effects are stored, so this returns before it reaches the lock.
bool EffectMixer::play(EffectId effect) {
    const auto found = effects_.find(effect);
    if (found == effects_.end()) return false;
    bool started = false;
    SDL_LockAudioDevice(device_);
    for (Voice& voice : voices_) {
        if (voice.effect != nullptr) continue;
        voice = Voice{&found->second, 0};
        started = true;
        break;
    }
    SDL_UnlockAudioDevice(device_);
    return started;
}

void EffectMixer::unload(EffectId effect) {
    const auto found = effects_.find(effect);
    if (found == effects_.end()) return;
    SDL_LockAudioDevice(device_);
    for (Voice& voice : voices_) {
        if (voice.effect == &found->second) voice = Voice{};
    }
    SDL_UnlockAudioDevice(device_);
    // No voice points at the effect any more, so it can be freed outside the lock without keeping
    // the callback waiting.
    effects_.erase(found);
}

// An infinite or not-a-number volume counts as 1. The gain is a whole number of 256ths: 0.5 is
// stored as 128, and -3 as 0.
void EffectMixer::setVolume(float volume) {
    const float kept = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    gain_.store(static_cast<int>(std::lround(kept * kUnity)), std::memory_order_relaxed);
}

int EffectMixer::soundingVoices() const {
    if (device_ == 0) return 0;
    SDL_LockAudioDevice(device_);
    const auto sounding = std::count_if(voices_.begin(), voices_.end(),
                                        [](const Voice& voice) { return voice.effect != nullptr; });
    SDL_UnlockAudioDevice(device_);
    return static_cast<int>(sounding);
}

// SDL counts in bytes: 1024 stereo frames come as 4096 bytes, which are 2048 samples.
void SDLCALL EffectMixer::fill(void* mixer, Uint8* stream, int bytes) {
    static_cast<EffectMixer*>(mixer)->mix(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

// Voices start on a buffer's first frame and every effect is whole frames of the device's
// channels, so adding sample to sample keeps each voice's channels in their places.
void EffectMixer::mix(std::int16_t* out, std::size_t samples) {
    // Read once, so the whole buffer has one volume.
    const std::int32_t gain = gain_.load(std::memory_order_relaxed);
    while (samples > 0) {
        // With blocks of 2048, a buffer of 5000 samples is done as 2048, 2048 and 904.
        const std::size_t count = std::min(samples, kBlock);
        std::fill_n(sums_.begin(), count, 0);
        for (Voice& voice : voices_) {
            if (voice.effect == nullptr) continue;
            const std::int16_t* from = voice.effect->data() + voice.at;
            // An effect of 3000 samples gives 2048 to the first full block and 952 to the second,
            // where its voice is freed. The rest of that block keeps the other voices' sums, or
            // silence.
            const std::size_t taken = std::min(count, voice.effect->size() - voice.at);
            for (std::size_t i = 0; i < taken; ++i) sums_[i] += from[i];
            voice.at += taken;
            if (voice.at == voice.effect->size()) voice = Voice{};
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The volume comes before the clamp, so a loud sum can still fit: two voices at 20000
            // make 40000, cut to 32767 at full volume but 20000 at half.
            out[i] = static_cast<std::int16_t>(std::clamp(
                sums_[i] * gain / kUnity, std::int32_t{INT16_MIN}, std::int32_t{INT16_MAX}));
        }
        out += count;
        samples -= count;
    }
}

}  // namespace engine::sdl2

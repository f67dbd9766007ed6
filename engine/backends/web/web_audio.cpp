/*
 * Plays sound effects by numbers that the page's decoder knows them by, keeping one entry per full
 * path. A play request for a decoded sound starts at once, while one still decoding goes into a
 * waiting list that update() works through. The clock is the time given to the latest update(), so
 * update() has to keep being called for waiting effects to start or expire.
 */
#include "web_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "web_files.h"
#include "web_page_calls.h"

namespace engine::web {

namespace {

constexpr const char* kTag = "web";
// An effect whose file is still decoding is started only this soon after it was asked for;
// later it would no longer go with what the person sees.
constexpr double kLongestWait = 0.5;

}  // namespace

WebAudio::~WebAudio() {
    for (const auto& [path, sound] : sounds_) trelline_web_sound_release(sound.id);
}

void WebAudio::setEffectsVolume(float volume) {
    // A NaN would pass through clamp unchanged, so values that are not finite become full volume
    // first.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

WebAudio::Sound* WebAudio::sound(const std::string& file, std::string* fullPath) {
    *fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    if (fullPath->empty()) {
        if (reported_.insert(file).second) {
            logWarning(kTag, "sound effect '" + file + "' not found; not played");
        }
        return nullptr;
    }
    // The returned pointer stays good while other sounds are added, as a map does not move its
    // entries; unloading this sound ends it.
    if (const auto found = sounds_.find(*fullPath); found != sounds_.end()) return &found->second;
    Sound made{nextSound_++, 0};
    if (const auto bytes = readWholeFile(*fullPath)) {
        trelline_web_sound_decode(made.id, bytes->data(), bytes->size());
    } else {
        // The failed entry is stored too, so the file is not read again until it is unloaded.
        made.state = -1;
    }
    return &(sounds_[*fullPath] = made);
}

bool WebAudio::usable(const std::string& fullPath, Sound& sound) {
    // The page is asked only while the state is 0; a final answer is kept.
    if (sound.state == 0) sound.state = trelline_web_sound_state(sound.id);
    if (sound.state >= 0) return true;
    if (reported_.insert(fullPath).second) {
        logWarning(kTag, "cannot decode sound effect '" + fullPath + "'; not played");
    }
    return false;
}

void WebAudio::preloadEffect(const std::string& file) {
    std::string fullPath;
    if (Sound* found = sound(file, &fullPath)) usable(fullPath, *found);
}

unsigned WebAudio::playEffect(const std::string& file) {
    std::string fullPath;
    Sound* found = sound(file, &fullPath);
    if (found == nullptr || !usable(fullPath, *found)) return 0;
    if (found->state == 0) {
        // The volume is fixed here, so a later change does not affect an effect already waiting.
        // The caller gets an id even if the wait later runs out.
        waiting_.push_back({fullPath, now_, volume_});
        return nextId_++;
    }
    if (!trelline_web_sound_play(found->id, volume_)) return 0;
    return nextId_++;
}

void WebAudio::unloadEffect(const std::string& file) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    const auto found = sounds_.find(fullPath);
    if (found == sounds_.end()) return;
    trelline_web_sound_release(found->second.id);
    sounds_.erase(found);
    // A request left here would play if the same file were loaded again soon after.
    std::erase_if(waiting_, [&fullPath](const Waiting& entry) { return entry.path == fullPath; });
}

void WebAudio::update(double now) {
    now_ = now;
    std::erase_if(waiting_, [this, now](const Waiting& entry) {
        const auto found = sounds_.find(entry.path);
        if (found == sounds_.end() || !usable(entry.path, found->second)) return true;
        // Asked for at 2.0 s and still decoding, an effect is kept through 2.5 s and dropped at
        // the first update after that.
        if (found->second.state == 0) return now - entry.askedAt > kLongestWait;
        trelline_web_sound_play(found->second.id, entry.volume);
        return true;
    });
}

}  // namespace engine::web

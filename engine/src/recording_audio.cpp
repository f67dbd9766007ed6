// Audio that plays nothing and remembers every call, for the headless backend and tests. Names are
// still resolved through the search path, so a missing sound shows up in the log as it would on a
// real device.
#include <cmath>

#include "engine/audio.h"
#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {

void RecordingAudio::setEffectsVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, volume));
    calls_.push_back({Call::Kind::Volume, {}, volume_});
}

void RecordingAudio::preloadEffect(const std::string& file) {
    calls_.push_back({Call::Kind::Preload, file, volume_});
    isAvailable(file);
}

unsigned RecordingAudio::playEffect(const std::string& file) {
    calls_.push_back({Call::Kind::Play, file, volume_});
    if (!isAvailable(file)) return 0;
    return nextId_++;
}

void RecordingAudio::unloadEffect(const std::string& file) {
    calls_.push_back({Call::Kind::Unload, file, volume_});
}

bool RecordingAudio::isAvailable(const std::string& file) {
    if (FileUtils::getInstance()->isFileExist(file)) return true;
    if (reportedMissing_.insert(file).second) {
        logWarning("Audio", "sound effect '" + file + "' not found in the resource search path");
    }
    return false;
}

}  // namespace engine

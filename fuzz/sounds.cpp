// A sound effect file as the desktop backend decodes it: a sound or an error, never a crash or a
// read outside the file; a sound is whole frames of 1 to 8 channels at a rate, and a refused file
// leaves nothing behind.
#include <string>

#include "harness.h"
#include "sound_decoder.h"

namespace trelline::fuzz {

void sounds(Input input) {
    engine::decode::Sound sound;
    std::string error;
    if (!engine::decode::decodeSound(input.data(), input.size(), sound, error)) {
        require(!error.empty(), "a sound that cannot be decoded says why");
        require(sound.samples.empty() && sound.rate == 0 && sound.channels == 0,
                "a refused sound leaves no samples");
        return;
    }
    require(sound.channels >= 1 && sound.channels <= 8 && sound.rate > 0,
            "a sound has 1 to 8 channels and a rate");
    require(!sound.samples.empty() &&
                sound.samples.size() == sound.frames() * static_cast<std::size_t>(sound.channels),
            "a sound's samples are its frames times its channels");
}

}  // namespace trelline::fuzz

#pragma once
// Sound effects through the browser's WebAudio.
//
// Each effect file is decoded once, by the browser, when it is preloaded or first played, and
// kept until unloaded. An effect played while its file is still decoding starts when the decoding
// ends, if that is soon; one played before the person has touched the page is not heard (browsers
// keep audio suspended until then) and gives 0. A missing or undecodable file logs once and is
// otherwise ignored. Effect names go through the resource search path.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace engine::web {

class WebAudio : public Audio {
  public:
    WebAudio() = default;
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

    // Starts the effects whose decoding has ended since they were asked for; `now` is the
    // backend's clock. Called once a frame.
    void update(double now);

  private:
    struct Sound {
        int id = 0;
        int state = 0;  // 0 decoding, 1 decoded, -1 unusable
    };
    struct Waiting {
        std::string path;
        double askedAt = 0.0;
        float volume = 1.0f;
    };
    // The sound of a file on the search path, decoding it on first use; null when missing.
    Sound* sound(const std::string& file, std::string* fullPath);
    // Reads the sound's decoding state; false (logged once) when it is unusable.
    bool usable(const std::string& fullPath, Sound& sound);

    std::map<std::string, Sound> sounds_;  // by full path
    std::vector<Waiting> waiting_;
    std::set<std::string> reported_;
    float volume_ = 1.0f;
    unsigned nextId_ = 1;
    int nextSound_ = 1;
    double now_ = 0.0;
};

}  // namespace engine::web

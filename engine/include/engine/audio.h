#pragma once
// Sound effects by file name. Names go through the search path; a missing file logs once and is
// otherwise ignored.
#include <set>
#include <string>
#include <vector>

namespace engine {

class Audio {
  public:
    virtual ~Audio() = default;
    // 0.0 to 1.0, for every effect played afterwards.
    virtual void setEffectsVolume(float volume) = 0;
    [[nodiscard]] virtual float getEffectsVolume() const = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    // Returns an id for the playing sound, or 0 when nothing could be played.
    virtual unsigned playEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
};

// Keeps every call in order, for the headless backend and tests.
class RecordingAudio : public Audio {
  public:
    struct Call {
        enum class Kind { Volume, Preload, Play, Unload };
        Kind kind;
        std::string file;  // empty for Volume
        float volume;      // the volume in force after the call
        friend bool operator==(const Call&, const Call&) = default;
    };
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override { return volume_; }
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;
    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

  private:
    // True when the file is on the search path; logs a missing name once.
    bool isAvailable(const std::string& file);
    std::vector<Call> calls_;
    std::set<std::string> reportedMissing_;
    float volume_ = 1.0f;
    unsigned nextId_ = 1;
};

}  // namespace engine

// Frame animation: the target sprite shows the animation's frames in turn, each for its delay.
#include <algorithm>
#include <cmath>

#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace engine::actions {
namespace {

float lengthOf(const Animation* animation) {
    if (animation == nullptr) return 0.0f;
    return static_cast<float>(static_cast<double>(animation->frames().size()) *
                              static_cast<double>(animation->delayPerUnit()) *
                              static_cast<double>(std::max(animation->loops(), 1u)));
}

class Animate final : public TimedAction {
  public:
    Animate(Animation* animation, bool restoreOriginal)
        : TimedAction(lengthOf(animation)), animation_(animation), restore_(restoreOriginal) {
        animation_->retain();
    }
    ~Animate() override {
        animation_->release();
        if (original_ != nullptr) original_->release();
    }
    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;

    void start(Node* target) override {
        TimedAction::start(target);
        sprite_ = dynamic_cast<Sprite*>(target);
        if (sprite_ == nullptr)
            logError("actions", "animate runs on sprites only; nothing will change");
        shown_ = kNothingShown;
        if (original_ != nullptr) original_->release();
        original_ = nullptr;
        if (restore_ && sprite_ != nullptr && sprite_->getSpriteFrame() != nullptr) {
            original_ = sprite_->getSpriteFrame();
            original_->retain();
        }
        // The first frame is the animation's state at time 0, so it shows from the start: on the
        // frame the animation is run and on each restart of a repeat. Frames shorter than a frame
        // interval would otherwise make the first one never seen.
        if (sprite_ != nullptr && !animation_->frames().empty() &&
            animation_->frames().front() != nullptr) {
            sprite_->setSpriteFrame(animation_->frames().front());
            shown_ = 0;
        }
    }

    void update(float progress) override {
        if (target_ == nullptr || sprite_ == nullptr) return;
        const auto& frames = animation_->frames();
        const std::size_t total = frames.size() * std::max(animation_->loops(), 1u);
        if (total == 0) return;
        // Frame i is shown from i * delay on; the small bias keeps float progress from landing a
        // frame late on an exact boundary.
        const double position = static_cast<double>(progress) * static_cast<double>(total) + 1e-4;
        const std::size_t index =
            progress >= 1.0f
                ? total - 1
                : std::min(total - 1, static_cast<std::size_t>(std::max(position, 0.0)));
        if (index != shown_) {
            shown_ = index;
            if (frames[index % frames.size()] != nullptr) {
                sprite_->setSpriteFrame(frames[index % frames.size()]);
            }
        }
        if (progress == 1.0f && original_ != nullptr) sprite_->setSpriteFrame(original_);
    }

    void stop() override {
        sprite_ = nullptr;
        TimedAction::stop();
    }

    [[nodiscard]] Animate* clone() const override {
        return engine::create<Animate>(animation_, restore_);
    }

  private:
    static constexpr std::size_t kNothingShown = static_cast<std::size_t>(-1);
    Animation* animation_;  // retained
    bool restore_;
    Sprite* sprite_ = nullptr;
    SpriteFrame* original_ = nullptr;  // retained while running with restoreOriginal
    std::size_t shown_ = kNothingShown;
};

}  // namespace

TimedAction* animate(Animation* animation, bool restoreOriginal) {
    if (animation == nullptr) {
        logError("actions", "animate: the animation is null");
        return delay(0.0f);
    }
    return engine::create<Animate>(animation, restoreOriginal);
}

}  // namespace engine::actions

// Frame animations: the frames an animate action shows on a sprite, one after another.
#include "engine/log.h"
#include "engine/sprite.h"

namespace engine {

Animation::Animation(std::vector<SpriteFrame*> frames, float delay, unsigned loops)
    : frames_(std::move(frames)), delay_(delay), loops_(loops) {
    for (SpriteFrame* frame : frames_) frame->retain();
}

Animation::~Animation() {
    for (SpriteFrame* frame : frames_) frame->release();
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
    for (const SpriteFrame* frame : frames) {
        if (frame == nullptr) {
            logError("Animation", "an animation frame is missing");
            return nullptr;
        }
    }
    if (!(delayPerUnit >= 0.0f)) {
        logError("Animation", "the delay per frame must be zero or more seconds");
        return nullptr;
    }
    auto* animation = new Animation(frames, delayPerUnit, loops == 0 ? 1u : loops);
    animation->autorelease();
    return animation;
}

float Animation::duration() const {
    return static_cast<float>(frames_.size()) * delay_ * static_cast<float>(loops_);
}

}  // namespace engine

// Frame animations: the frames an animate action shows on a sprite, one after another.
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace engine {

// Holds an ordered list of sprite frames, retained for the animation's lifetime, with a delay per
// frame and a loop count. Both createWith functions reduce their input to raw pointers and pass
// through create(), which does the checking; the constructor checks nothing and would dereference
// a null frame.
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
    // Written as a negated comparison so that NaN is refused along with negative delays.
    if (!(delayPerUnit >= 0.0f)) {
        logError("Animation", "the delay per frame must be zero or more seconds");
        return nullptr;
    }
    // Zero loops is taken as one, which keeps duration() from dropping to 0 on that account.
    return engine::create<Animation>(frames, delayPerUnit, loops == 0 ? 1u : loops);
}

Animation* Animation::createWithFrames(const FrameList& frames, float delayPerUnit,
                                       unsigned loops) {
    std::vector<SpriteFrame*> raw;
    raw.reserve(frames.size());
    for (const RefPtr<SpriteFrame>& frame : frames) raw.push_back(frame.get());
    return create(raw, delayPerUnit, loops);
}

Animation* Animation::createWithFrameNames(const std::vector<std::string>& frameNames,
                                           float delayPerUnit, unsigned loops) {
    const SpriteFrameCache& cache = Director::getInstance()->getSpriteFrameCache();
    std::vector<SpriteFrame*> frames;
    frames.reserve(frameNames.size());
    for (const std::string& name : frameNames) {
        SpriteFrame* frame = cache.getFrame(name);
        // One unknown name fails the whole animation, so callers must be ready for null.
        if (frame == nullptr) {
            logError("Animation", "no loaded sprite sheet has a frame named '" + name + "'");
            return nullptr;
        }
        frames.push_back(frame);
    }
    return create(frames, delayPerUnit, loops);
}

float Animation::duration() const {
    // Four frames at 0.1 s with 2 loops last 0.8 s; an empty list lasts 0.
    return static_cast<float>(frames_.size()) * delay_ * static_cast<float>(loops_);
}

}  // namespace engine

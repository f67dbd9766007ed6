// Actions that move a node's own properties from where they are at start to a goal.
#include <algorithm>
#include <cmath>

#include "engine/actions.h"
#include "engine/create.h"
#include "engine/node.h"

namespace engine::actions {
namespace {

float lerp(float from, float to, float progress) {
    return progress == 1.0f ? to : from + (to - from) * progress;
}

// The starting point is read at each start, so a second round of a repeat begins at the goal and
// the node stays there.
class MoveTo final : public TimedAction {
  public:
    MoveTo(float seconds, Vec2 goal) : TimedAction(seconds), goal_(goal) {}
    void start(Node* target) override {
        TimedAction::start(target);
        from_ = target->getPosition();
    }
    void update(float progress) override {
        // stop clears target_, so an update that arrives after it changes nothing.
        if (target_ == nullptr) return;
        target_->setPosition(lerp(from_.x, goal_.x, progress), lerp(from_.y, goal_.y, progress));
    }
    [[nodiscard]] MoveTo* clone() const override {
        return engine::create<MoveTo>(duration(), goal_);
    }

  private:
    Vec2 goal_;
    Vec2 from_;
};

// The offset counts from wherever the node is at start, so repeats add up: an offset of 30 from x
// = 100 ends at 130, then at 160.
class MoveBy final : public TimedAction {
  public:
    MoveBy(float seconds, Vec2 offset) : TimedAction(seconds), offset_(offset) {}
    void start(Node* target) override {
        TimedAction::start(target);
        from_ = target->getPosition();
    }
    void update(float progress) override {
        // Computed from the starting point rather than the last position, so frame steps gather no
        // rounding error, but a position set by other code meanwhile is overwritten.
        if (target_ != nullptr) target_->setPosition(from_ + offset_ * progress);
    }
    [[nodiscard]] MoveBy* clone() const override {
        return engine::create<MoveBy>(duration(), offset_);
    }

  private:
    Vec2 offset_;
    Vec2 from_;
};

// Both axes run from their own starting scale to their own goal, so a node that starts out
// stretched ends at exactly the given scales.
class ScaleTo final : public TimedAction {
  public:
    ScaleTo(float seconds, float sx, float sy) : TimedAction(seconds), goalX_(sx), goalY_(sy) {}
    void start(Node* target) override {
        TimedAction::start(target);
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
    void update(float progress) override {
        if (target_ == nullptr) return;
        target_->setScale(lerp(fromX_, goalX_, progress), lerp(fromY_, goalY_, progress));
    }
    // Copies only the duration and the goals; the copy reads its starting scale from its own
    // target when it is started.
    [[nodiscard]] ScaleTo* clone() const override {
        return engine::create<ScaleTo>(duration(), goalX_, goalY_);
    }

  private:
    float goalX_;
    float goalY_;
    float fromX_ = 1.0f;
    float fromY_ = 1.0f;
};

// Relative like MoveBy: the angle is not wrapped, so 720 degrees makes two full turns and each
// repeat turns on from the last angle.
class RotateBy final : public TimedAction {
  public:
    RotateBy(float seconds, float degrees) : TimedAction(seconds), degrees_(degrees) {}
    void start(Node* target) override {
        TimedAction::start(target);
        from_ = target->getRotation();
    }
    void update(float progress) override {
        if (target_ != nullptr) target_->setRotation(from_ + degrees_ * progress);
    }
    [[nodiscard]] RotateBy* clone() const override {
        return engine::create<RotateBy>(duration(), degrees_);
    }

  private:
    float degrees_;
    float from_ = 0.0f;
};

class FadeTo final : public TimedAction {
  public:
    FadeTo(float seconds, std::uint8_t goal) : TimedAction(seconds), goal_(goal) {}
    void start(Node* target) override {
        TimedAction::start(target);
        from_ = target->getOpacity();
    }
    void update(float progress) override {
        if (target_ == nullptr) return;
        // An elastic ease may swing past either end; opacity stays within 0..255.
        const float value = lerp(static_cast<float>(from_), static_cast<float>(goal_), progress);
        // Rounds to the nearest step, then clamps before the cast, because a float outside the
        // range of uint8_t has no defined conversion. Fading 255 to 0 gives 127.5 at half way,
        // stored as 128; at progress 1.1 it gives -25.5, stored as 0.
        target_->setOpacity(static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)));
    }
    [[nodiscard]] FadeTo* clone() const override {
        return engine::create<FadeTo>(duration(), goal_);
    }

  private:
    std::uint8_t goal_;
    std::uint8_t from_ = 255;
};

// Changes nothing on the node; only its duration matters, as a gap between the steps of a
// sequence.
class Delay final : public TimedAction {
  public:
    explicit Delay(float seconds) : TimedAction(seconds) {}
    void update(float /*progress*/) override {}
    [[nodiscard]] Delay* clone() const override { return engine::create<Delay>(duration()); }
};

}  // namespace

TimedAction* moveTo(float seconds, Vec2 position) {
    return engine::create<MoveTo>(seconds, position);
}
TimedAction* moveBy(float seconds, Vec2 offset) {
    return engine::create<MoveBy>(seconds, offset);
}
TimedAction* scaleTo(float seconds, float scale) {
    return engine::create<ScaleTo>(seconds, scale, scale);
}
TimedAction* scaleTo(float seconds, float scaleX, float scaleY) {
    return engine::create<ScaleTo>(seconds, scaleX, scaleY);
}
TimedAction* rotateBy(float seconds, float degreesClockwise) {
    return engine::create<RotateBy>(seconds, degreesClockwise);
}
// Starts from the node's current opacity, not from 0, so a node already at 255 shows no fade.
TimedAction* fadeIn(float seconds) {
    return engine::create<FadeTo>(seconds, std::uint8_t{255});
}
TimedAction* fadeOut(float seconds) {
    return engine::create<FadeTo>(seconds, std::uint8_t{0});
}
TimedAction* fadeTo(float seconds, std::uint8_t opacity) {
    return engine::create<FadeTo>(seconds, opacity);
}
TimedAction* delay(float seconds) {
    return engine::create<Delay>(seconds);
}

}  // namespace engine::actions

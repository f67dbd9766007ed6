#pragma once
// Actions change a node over time. The node's action manager steps every running action once per
// frame with that frame's elapsed seconds, while the node is on the running scene.
//
// Timing contract: an action started during frame k sees the elapsed time of frames k+1, k+2, ...;
// a timed action of duration d at a frame interval i is at its end on the first frame n after it
// started with n * i >= d (elapsed time is summed in double precision with a tolerance of 1e-6 s),
// so a duration of a whole number of frames ends on exactly that frame and never before. The steps
// of a sequence, delay or repeat add up the same way. A zero-duration action ends on frame k+1.
//
// Lifetimes: the action manager retains a running action; factories and clone() return autoreleased
// actions. stop() must not touch the target, which may be mid-destruction when it is called.
#include "engine/ref.h"

namespace engine {

class Node;

class Action : public Ref {
  public:
    // Called when the action starts on `target`. A subclass calls the base first.
    virtual void start(Node* target);
    // Advances by `deltaSeconds`.
    virtual void step(float deltaSeconds) = 0;
    [[nodiscard]] virtual bool isDone() const = 0;
    // Called once when the action is removed from its node, finished or not.
    virtual void stop();
    // A fresh, autoreleased copy that can run on another node.
    [[nodiscard]] virtual Action* clone() const = 0;
    [[nodiscard]] Node* target() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int tag() const { return tag_; }

  protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: a node's actions never outlive it

  private:
    int tag_ = -1;
};

// An action with a known duration, driven through `update(progress)` with progress 0..1.
class TimedAction : public Action {
  public:
    [[nodiscard]] float duration() const { return duration_; }
    [[nodiscard]] double elapsed() const { return elapsed_; }
    void start(Node* target) override;
    void step(float deltaSeconds) override;
    [[nodiscard]] bool isDone() const override;
    // progress is 0 at the start and exactly 1 at the end.
    virtual void update(float progress) = 0;
    [[nodiscard]] TimedAction* clone() const override = 0;

  protected:
    explicit TimedAction(float duration);

  private:
    float duration_;
    double elapsed_ = 0.0;
    bool done_ = false;
};

}  // namespace engine

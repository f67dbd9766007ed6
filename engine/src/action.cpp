/*
 * Drives timed actions: step adds up frame time, passes the elapsed share of the duration to
 * update, and finishes with update(1).
 */
#include "engine/action.h"

#include <algorithm>

#include "action_timing.h"

namespace engine {
void Action::start(Node* target) {
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

TimedAction::TimedAction(float duration) : duration_(std::max(duration, 0.0f)) {}

void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
    done_ = false;
}

void TimedAction::step(float deltaSeconds) {
    if (done_) return;
    elapsed_ += static_cast<double>(deltaSeconds);
    // With a non-negative step, a zero duration ends here at once, so the division below is not
    // reached.
    if (elapsed_ >= static_cast<double>(duration_) - kTimeTolerance) {
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(elapsed_ / static_cast<double>(duration_)));
}

bool TimedAction::isDone() const {
    return done_;
}

}  // namespace engine

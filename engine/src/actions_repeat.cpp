// An action run a fixed number of times in a row, restarted from the target's state at each round.
#include <algorithm>
#include <cmath>

#include "action_timing.h"
#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"

namespace engine::actions {
namespace {

// Maps its own progress onto rounds of the inner action; completed_ counts finished rounds and
// only grows until the next start.
class Repeat final : public TimedAction {
  public:
    Repeat(TimedAction* inner, unsigned times)
        : TimedAction(static_cast<float>(static_cast<double>(inner->duration()) * times)),
          inner_(inner),
          times_(times) {
        inner_->retain();
    }
    ~Repeat() override { inner_->release(); }
    Repeat(const Repeat&) = delete;
    Repeat& operator=(const Repeat&) = delete;

    void start(Node* target) override {
        TimedAction::start(target);
        completed_ = 0;
        // With zero times the inner action is never started, so update and stop leave it alone.
        innerRunning_ = times_ > 0;
        if (innerRunning_) inner_->start(target);
    }

    void update(float progress) override {
        if (!innerRunning_ || target_ == nullptr) return;
        const double length = static_cast<double>(inner_->duration());
        const double now = static_cast<double>(progress) * static_cast<double>(duration());
        // The last round is the default: it covers the end, overshoot past 1, and a zero-length
        // inner action, whose rounds then all run in one update.
        unsigned round = times_ - 1;
        if (progress < 1.0f && length > 0.0) {
            // Three rounds of 0.5 s at progress 0.7: now is 1.05, so two rounds are over and the
            // third is at 0.1.
            const double reached = std::floor((now + kTimeTolerance) / length);
            round =
                static_cast<unsigned>(std::clamp(reached, 0.0, static_cast<double>(times_ - 1)));
        }
        while (completed_ < round) {
            inner_->update(1.0f);
            // The inner update may have stopped this action, which has then stopped the inner one
            // too.
            if (target_ == nullptr) return;
            inner_->stop();
            ++completed_;
            inner_->start(target_);
        }
        float local = 1.0f;
        if (progress != 1.0f && length > 0.0) {
            local = static_cast<float>((now - completed_ * length) / length);
            // Swinging back into a finished round holds the current one at its start; only
            // progress below 0 may pass a negative value on.
            if (progress >= 0.0f) local = std::max(local, 0.0f);
        }
        inner_->update(local);
    }

    void stop() override {
        if (innerRunning_) inner_->stop();
        innerRunning_ = false;
        TimedAction::stop();
    }

    [[nodiscard]] Repeat* clone() const override {
        return engine::create<Repeat>(inner_->clone(), times_);
    }

  private:
    TimedAction* inner_;  // retained
    unsigned times_;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

}  // namespace

TimedAction* repeat(TimedAction* action, unsigned times) {
    if (action == nullptr) {
        logError("actions", "repeat: the action is null");
        return delay(0.0f);
    }
    return engine::create<Repeat>(action, times);
}

}  // namespace engine::actions

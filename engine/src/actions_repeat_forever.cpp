// An action restarted each time it ends, carrying the time it ran past its end into the next round
// so the rhythm does not drift. A zero-length action runs once per frame.
#include "action_timing.h"
#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"

namespace engine::actions {
namespace {

// Bounds the rounds one long frame may run, so a very short action cannot stall a frame.
constexpr int kMostRoundsPerStep = 64;

class RepeatForever final : public Action {
  public:
    explicit RepeatForever(TimedAction* inner) : inner_(inner) { inner_->retain(); }
    ~RepeatForever() override { inner_->release(); }
    RepeatForever(const RepeatForever&) = delete;
    RepeatForever& operator=(const RepeatForever&) = delete;

    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }

    void step(float deltaSeconds) override {
        if (target_ == nullptr) return;
        inner_->step(deltaSeconds);
        for (int round = 0; round < kMostRoundsPerStep && target_ != nullptr && inner_->isDone();
             ++round) {
            const double surplus = inner_->elapsed() - static_cast<double>(inner_->duration());
            inner_->stop();
            inner_->start(target_);
            if (inner_->duration() <= 0.0f || surplus <= kTimeTolerance) break;
            inner_->step(static_cast<float>(surplus));
        }
    }

    [[nodiscard]] bool isDone() const override { return false; }

    void stop() override {
        inner_->stop();
        Action::stop();
    }

    [[nodiscard]] RepeatForever* clone() const override {
        return engine::create<RepeatForever>(inner_->clone());
    }

  private:
    TimedAction* inner_;  // retained
};

}  // namespace

Action* repeatForever(TimedAction* action) {
    if (action == nullptr) {
        logError("actions", "repeatForever: the action is null");
        return delay(0.0f);
    }
    return engine::create<RepeatForever>(action);
}

}  // namespace engine::actions

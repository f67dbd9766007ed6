// Elastic easing: the inner action's progress follows a decaying sine. Ease-out overshoots the goal
// and settles on it; ease-in winds up behind the start first. Both are exactly 0 at the start and
// exactly 1 at the end, so the inner action lands on its goal.
#include <cmath>
#include <numbers>

#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"

namespace engine::actions {
namespace {

double elasticInCurve(double t, double period) {
    if (t <= 0.0 || t >= 1.0) return t;
    const double shift = period / 4.0;
    const double u = t - 1.0;
    return -std::pow(2.0, 10.0 * u) * std::sin((u - shift) * 2.0 * std::numbers::pi / period);
}

double elasticOutCurve(double t, double period) {
    if (t <= 0.0 || t >= 1.0) return t;
    const double shift = period / 4.0;
    return std::pow(2.0, -10.0 * t) * std::sin((t - shift) * 2.0 * std::numbers::pi / period) + 1.0;
}

class Elastic final : public TimedAction {
  public:
    Elastic(TimedAction* inner, float period, bool out)
        : TimedAction(inner->duration()), inner_(inner), period_(period), out_(out) {
        inner_->retain();
    }
    ~Elastic() override { inner_->release(); }
    Elastic(const Elastic&) = delete;
    Elastic& operator=(const Elastic&) = delete;

    void start(Node* target) override {
        TimedAction::start(target);
        inner_->start(target);
    }

    void update(float progress) override {
        if (target_ == nullptr) return;
        const double t = static_cast<double>(progress);
        const double p = static_cast<double>(period_);
        auto eased = static_cast<float>(out_ ? elasticOutCurve(t, p) : elasticInCurve(t, p));
        // Exactly 1 means "at the end" to the inner action; a swing that merely rounds to 1 is not.
        if (progress != 1.0f && eased == 1.0f) eased = std::nextafter(1.0f, 0.0f);
        inner_->update(eased);
    }

    void stop() override {
        inner_->stop();
        TimedAction::stop();
    }

    [[nodiscard]] Elastic* clone() const override {
        return engine::create<Elastic>(inner_->clone(), period_, out_);
    }

  private:
    TimedAction* inner_;  // retained
    float period_;
    bool out_;
};

TimedAction* makeElastic(TimedAction* inner, float period, bool out) {
    if (inner == nullptr) {
        logError("actions", "elastic ease: the action is null");
        return delay(0.0f);
    }
    if (!(period > 0.0f)) {
        logError("actions", "elastic ease: the period must be positive; using 0.3");
        period = 0.3f;
    }
    return engine::create<Elastic>(inner, period, out);
}

}  // namespace

TimedAction* elasticIn(TimedAction* inner, float period) {
    return makeElastic(inner, period, false);
}
TimedAction* elasticOut(TimedAction* inner, float period) {
    return makeElastic(inner, period, true);
}

}  // namespace engine::actions

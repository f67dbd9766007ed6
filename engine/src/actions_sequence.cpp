// One step after another. Step i owns the time span [end of step i-1, end of step i); a step whose
// end has been passed gets update(1) and stop() before the next one starts, so a long frame never
// skips a step's end (a call still fires, a move still lands).
#include <vector>

#include "action_timing.h"
#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"

namespace engine::actions {
namespace {

float totalDuration(const std::vector<TimedAction*>& steps) {
    double total = 0.0;
    for (const TimedAction* step : steps) total += static_cast<double>(step->duration());
    return static_cast<float>(total);
}

class Sequence final : public TimedAction {
  public:
    explicit Sequence(std::vector<TimedAction*> steps)
        : TimedAction(totalDuration(steps)), steps_(std::move(steps)) {
        double end = 0.0;
        for (TimedAction* step : steps_) {
            step->retain();
            end += static_cast<double>(step->duration());
            ends_.push_back(end);
        }
    }
    ~Sequence() override {
        for (TimedAction* step : steps_) step->release();
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    void start(Node* target) override {
        TimedAction::start(target);
        current_ = 0;
        currentStarted_ = false;
    }

    void update(float progress) override {
        const std::size_t count = steps_.size();
        const double now = static_cast<double>(progress) * static_cast<double>(duration());
        while (current_ < count && target_ != nullptr && isOver(current_, progress, now)) {
            startCurrent();
            steps_[current_]->update(1.0f);
            if (target_ == nullptr) return;  // the step stopped us (it removed the node, say)
            steps_[current_]->stop();
            ++current_;
            currentStarted_ = false;
        }
        if (current_ == count || target_ == nullptr) return;
        startCurrent();
        const double begin = current_ == 0 ? 0.0 : ends_[current_ - 1];
        const double length = ends_[current_] - begin;
        steps_[current_]->update(length > 0.0 ? static_cast<float>((now - begin) / length) : 1.0f);
    }

    void stop() override {
        if (current_ < steps_.size() && currentStarted_) steps_[current_]->stop();
        currentStarted_ = false;
        TimedAction::stop();
    }

    [[nodiscard]] Sequence* clone() const override {
        std::vector<TimedAction*> copies;
        for (const TimedAction* step : steps_) copies.push_back(step->clone());
        return engine::create<Sequence>(std::move(copies));
    }

  private:
    // The last step ends only with the sequence; an eased sequence may swing past 1 and back.
    [[nodiscard]] bool isOver(std::size_t index, float progress, double now) const {
        if (index + 1 == steps_.size()) return progress == 1.0f;
        return progress >= 1.0f || now >= ends_[index] - kTimeTolerance;
    }

    void startCurrent() {
        if (currentStarted_) return;
        currentStarted_ = true;
        steps_[current_]->start(target_);
    }

    std::vector<TimedAction*> steps_;  // retained
    std::vector<double> ends_;         // end time of each step from the sequence's start
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

}  // namespace

TimedAction* sequence(std::initializer_list<TimedAction*> steps) {
    std::vector<TimedAction*> kept;
    for (TimedAction* step : steps) {
        if (step == nullptr) {
            logError("actions", "sequence: a null step is skipped");
            continue;
        }
        kept.push_back(step);
    }
    return engine::create<Sequence>(std::move(kept));
}

}  // namespace engine::actions

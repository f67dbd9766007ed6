// Several actions at once; the spawn lasts as long as its longest part. A shorter part gets
// update(1) and stop() when its own time is up.
#include <algorithm>
#include <vector>

#include "action_timing.h"
#include "engine/actions.h"
#include "engine/create.h"
#include "engine/log.h"

namespace engine::actions {
namespace {

// Runs a list of timed actions side by side on one clock. The spawn's length is fixed from its
// parts at construction; each update turns the shared progress into seconds, and those into every
// unfinished part's own progress. running_ marks the parts that still need a stop(), which they
// get from update() when their time is up or from stop() when the spawn ends first.
float longest(const std::vector<TimedAction*>& parts) {
    float seconds = 0.0f;
    for (const TimedAction* part : parts) seconds = std::max(seconds, part->duration());
    return seconds;
}

class Spawn final : public TimedAction {
  public:
    // The base is initialised first, so longest() reads parts before the move empties it. running_
    // takes its size from parts_, so parts_ must stay declared before it.
    explicit Spawn(std::vector<TimedAction*> parts)
        : TimedAction(longest(parts)), parts_(std::move(parts)), running_(parts_.size(), false) {
        for (TimedAction* part : parts_) part->retain();
    }
    ~Spawn() override {
        for (TimedAction* part : parts_) part->release();
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    void start(Node* target) override {
        TimedAction::start(target);
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            parts_[i]->start(target);
            running_[i] = true;
        }
    }

    void update(float progress) override {
        // In a 2 s spawn, progress 0.25 gives now = 0.5, so a 1 s part is updated with 0.5.
        const double now = static_cast<double>(progress) * static_cast<double>(duration());
        // target_ is checked again after each part, because a part's update can cost the spawn its
        // target; the remaining parts are then left alone.
        for (std::size_t i = 0; i < parts_.size() && target_ != nullptr; ++i) {
            if (!running_[i]) continue;
            TimedAction* part = parts_[i];
            const float length = part->duration();
            if (length == duration()) {
                // The longest parts follow the spawn's own progress, overshoot of an ease included.
                part->update(progress);
                if (progress == 1.0f && target_ != nullptr) finish(i);
            } else if (progress >= 1.0f || now >= static_cast<double>(length) - kTimeTolerance) {
                part->update(1.0f);
                if (target_ != nullptr) finish(i);
            } else {
                // A zero-length part in a longer spawn does not divide here at progress 0: it
                // meets the test above and is finished.
                part->update(static_cast<float>(now / static_cast<double>(length)));
            }
        }
    }

    void stop() override {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (running_[i]) finish(i);
        }
        TimedAction::stop();
    }

    [[nodiscard]] Spawn* clone() const override {
        std::vector<TimedAction*> copies;
        for (const TimedAction* part : parts_) copies.push_back(part->clone());
        return engine::create<Spawn>(std::move(copies));
    }

  private:
    void finish(std::size_t index) {
        // Cleared before the call, so a stop() that comes back into the spawn does not stop this
        // part twice.
        running_[index] = false;
        parts_[index]->stop();
    }

    std::vector<TimedAction*> parts_;  // retained
    std::vector<bool> running_;
};

}  // namespace

TimedAction* spawn(std::initializer_list<TimedAction*> parts) {
    std::vector<TimedAction*> kept;
    for (TimedAction* part : parts) {
        if (part == nullptr) {
            logError("actions", "spawn: a null part is skipped");
            continue;
        }
        kept.push_back(part);
    }
    // If no part is left, longest() yields 0 and the spawn has no length.
    return engine::create<Spawn>(std::move(kept));
}

}  // namespace engine::actions

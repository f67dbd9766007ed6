#include <utility>

#include "engine/actions.h"
#include "engine/create.h"

namespace engine::actions {
namespace {

// Zero duration: fires on the first update after it is reached, once per start.
class Call final : public TimedAction {
  public:
    explicit Call(std::function<void()> function)
        : TimedAction(0.0f), function_(std::move(function)) {}
    void start(Node* target) override {
        TimedAction::start(target);
        called_ = false;
    }
    void update(float /*progress*/) override {
        if (called_ || target_ == nullptr) return;
        called_ = true;
        if (function_) function_();
    }
    [[nodiscard]] Call* clone() const override { return engine::create<Call>(function_); }

  private:
    std::function<void()> function_;
    bool called_ = false;
};

}  // namespace

TimedAction* call(std::function<void()> function) {
    return engine::create<Call>(std::move(function));
}

}  // namespace engine::actions

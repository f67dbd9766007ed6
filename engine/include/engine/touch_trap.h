#pragma once
// A node that takes every touch that reaches it, wherever it lands, so nothing drawn below it sees
// the touch. A pop-up adds one as its back-most child: its own buttons, in front of the trap, are
// asked first; the screen under the pop-up is never asked. Keys and named events pass as usual.
// While the trap or an ancestor is hidden, or once it has left the stage, touches pass.
#include "engine/create.h"
#include "engine/node.h"

namespace engine {

class TouchListener;

class TouchTrap : public Node {
  public:
    static TouchTrap* create() { return engine::create<TouchTrap>(); }
    ~TouchTrap() override;

    void onEnter() override;
    void onExit() override;
    // Touches taken so far (tests and diagnostics).
    [[nodiscard]] int takenTouches() const { return taken_; }

  protected:
    TouchTrap() = default;
    friend struct engine::Creator;

  private:
    void unregister();
    TouchListener* listener_ = nullptr;  // retained; registered while on stage
    int taken_ = 0;
};

}  // namespace engine

#pragma once
// Steps every running action once a frame. Actions of a node that is not running wait; a node's
// actions go when it is cleaned up or destroyed. An action added during a frame (by input, an
// update, a hook or another action) is first stepped in the next frame; see beginFrame(). A removed
// action is stopped at once and released after the current update.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
  public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target);
    // Stops `action` if it is still running on `target`. Neither is dereferenced, so a pointer to
    // an action that has finished (and may be gone) is safe to pass: nothing happens.
    void removeActionFromTarget(const Action* action, const Node* target);
    void removeAllActionsFromTarget(Node* target);
    [[nodiscard]] std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    // Marks the start of a frame (the director calls it before input). Actions added from now on,
    // in any phase of this frame, are first stepped by the next frame's update.
    void beginFrame() { ++frame_; }
    void update(float deltaSeconds);

  private:
    struct Entry {
        Action* action;  // retained
        Node* target;
        bool removed;           // stopped; released once no step is running
        std::uint64_t addedAt;  // frame in which it was added; stepped from the next frame on
    };
    void removeEntry(std::size_t index);

    std::vector<Entry> entries_;
    std::uint64_t frame_ = 0;
    bool updating_ = false;
};

}  // namespace engine

#pragma once
// Steps every running action once a frame. Actions of a node that is not running wait; a node's
// actions go when it is cleaned up or destroyed.
#include <cstddef>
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
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    [[nodiscard]] std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    void update(float deltaSeconds);

private:
    struct Entry {
        Action* action;
        Node* target;
        bool removed;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

}  // namespace engine

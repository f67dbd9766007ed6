/*
 * Runs actions on nodes: addAction retains and starts an action, update steps those whose node is
 * running, and finished or removed ones are released. While update is stepping, entries are only
 * marked as removed, so indices stay valid and an action keeps its reference during its own step.
 * Erasing and releasing follow once the loop is over.
 */
#include "engine/action_manager.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/log.h"
#include "engine/node.h"

namespace engine {

ActionManager::~ActionManager() {
    std::vector<Entry> entries;
    // Swapping the list out first means that a stop or release that calls back into the manager
    // finds it empty.
    entries.swap(entries_);
    for (Entry& entry : entries) {
        if (!entry.removed) entry.action->stop();
        entry.action->release();
    }
}

void ActionManager::addAction(Action* action, Node* target) {
    if (action == nullptr || target == nullptr) return;
    if (action->target() != nullptr) {
        logError("ActionManager", "an action runs on one node at a time; run a clone() instead");
        return;
    }
    action->retain();
    // Listed before start, so a removal made from inside start finds the entry. The stored frame_
    // keeps update from stepping it until frame_ has moved on.
    entries_.push_back({action, target, false, frame_});
    action->start(target);
}

void ActionManager::removeEntry(std::size_t index) {
    Entry& entry = entries_[index];
    if (entry.removed) return;
    entry.removed = true;
    Action* action = entry.action;
    action->stop();
    if (!updating_) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        action->release();
    }
}

void ActionManager::removeActionFromTarget(const Action* action, const Node* target) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].action == action && entries_[i].target == target && !entries_[i].removed) {
            removeEntry(i);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Runs backwards because an erase shifts only later entries; the bound is checked again since
    // a release may shrink the list further.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (i < entries_.size() && entries_[i].target == target) removeEntry(i);
    }
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return e.target == target && !e.removed; }));
}

void ActionManager::update(float deltaSeconds) {
    if (updating_) return;  // no nested stepping from inside an action
    updating_ = true;
    // Entries appended while stepping belong to the next frame; index access because the vector may
    // grow.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || entries_[i].addedAt >= frame_ ||
            !entries_[i].target->isRunning()) {
            continue;
        }
        Action* action = entries_[i].action;
        action->step(deltaSeconds);
        // A removal during the step has already called stop, so the flag check keeps it from being
        // called twice.
        if (!entries_[i].removed && action->isDone()) {
            entries_[i].removed = true;
            action->stop();
        }
    }
    updating_ = false;
    // Release finished and removed actions now that no step is on the stack.
    std::vector<Action*> finished;
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.removed) finished.push_back(entry.action);
        return entry.removed;
    });
    for (Action* action : finished) action->release();
}

}  // namespace engine

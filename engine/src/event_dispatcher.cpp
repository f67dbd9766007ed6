/*
 * Keeps the registered listeners and offers custom, key and touch events to them. A dispatch takes
 * a sorted, retained snapshot of the listeners that match, checks each one again just before its
 * callback, and releases the snapshot at the end, so callbacks may add, remove or disable
 * listeners while it runs. A touch is tracked by id from its beginning: listeners that accept it
 * then become its owners, and later phases go to those owners alone. The dispatcher holds one
 * reference per registration and one more per touch claim, and unregistering gives both back.
 */
#include <algorithm>

#include "engine/events.h"
#include "engine/log.h"
#include "engine/node.h"
#include "scene_graph_order.h"

namespace engine {
namespace {

const Node* rootOf(const Node* node) {
    while (node->getParent() != nullptr) node = node->getParent();
    return node;
}

}  // namespace

EventDispatcher::~EventDispatcher() {
    removeAllListeners();
}

// --- registration -----------------------------------------------------------------------------

void EventDispatcher::addListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr) {
        logError("EventDispatcher", "a scene-graph listener needs a listener and a node");
        return;
    }
    // A listener has room for one node and one priority, so a second registration is refused until
    // it has been removed.
    if (listener->registered_) {
        logError("EventDispatcher", "the listener is already registered");
        return;
    }
    listener->retain();
    // The node is not retained here, and isActive reads through this pointer, so the node's
    // listeners have to go before the node does.
    listener->node_ = node;
    listener->registered_ = true;
    listeners_.push_back(listener);
}

void EventDispatcher::addListenerWithFixedPriority(EventListener* listener, int priority) {
    if (listener == nullptr) {
        logError("EventDispatcher", "addListenerWithFixedPriority: the listener is null");
        return;
    }
    if (listener->registered_) {
        logError("EventDispatcher", "the listener is already registered");
        return;
    }
    listener->retain();
    // A null node marks a fixed-priority listener; snapshot and isActive both rely on that.
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listeners_.push_back(listener);
}

CustomListener* EventDispatcher::addCustomListener(const std::string& eventName,
                                                   std::function<void(CustomEvent*)> callback) {
    CustomListener* listener = CustomListener::create(eventName, std::move(callback));
    // Priority 1 runs after fixed listeners of 0 or below; listeners of equal priority run in the
    // order they were added.
    addListenerWithFixedPriority(listener, 1);
    return listener;
}

// Drops the dispatcher's hold on a listener already taken out of `listeners_`. Releasing may
// destroy the listener and whatever its callback captured (even nodes), which may call back in
// here; every list has been brought up to date by then.
void EventDispatcher::unregister(EventListener* listener) {
    // Cleared first, so a dispatch still holding this listener in its snapshot skips it at the
    // isActive check.
    listener->registered_ = false;
    listener->node_ = nullptr;
    // Each touch the listener owns holds a reference of its own. These go back first, while the
    // registration's reference, dropped last, still keeps the listener alive.
    std::vector<EventListener*> claims;
    for (const auto& state : touches_) {
        auto& owners = state->owners;
        for (auto it = owners.begin(); it != owners.end();) {
            if (*it == listener) {
                claims.push_back(*it);
                it = owners.erase(it);
            } else {
                ++it;
            }
        }
    }
    releaseAll(claims);
    listener->release();
}

void EventDispatcher::removeListener(EventListener* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    unregister(listener);
}

void EventDispatcher::removeListenersForNode(Node* node) {
    // Fixed-priority listeners have a null node, so without this check a null argument would
    // remove all of them.
    if (node == nullptr) return;
    // The listeners leave `listeners_` before the first one is unregistered, since a release may
    // re-enter the dispatcher and change that vector during the walk.
    std::vector<EventListener*> removed;
    std::erase_if(listeners_, [&](EventListener* listener) {
        if (listener->node_ != node) return false;
        removed.push_back(listener);
        return true;
    });
    for (EventListener* listener : removed) unregister(listener);
}

void EventDispatcher::removeCustomListeners(const std::string& eventName) {
    std::vector<EventListener*> removed;
    std::erase_if(listeners_, [&](EventListener* listener) {
        if (listener->type_ != Event::Type::Custom ||
            static_cast<CustomListener*>(listener)->eventName() != eventName) {
            return false;
        }
        removed.push_back(listener);
        return true;
    });
    for (EventListener* listener : removed) unregister(listener);
}

// Both lists are emptied into locals first, so code called back by a release does not meet the old
// entries. The touch claims are released here, since unregister searches `touches_` and no longer
// finds them.
void EventDispatcher::removeAllListeners() {
    std::vector<EventListener*> removed;
    removed.swap(listeners_);
    std::vector<std::shared_ptr<TouchState>> touches;
    touches.swap(touches_);
    for (const auto& state : touches) releaseAll(state->owners);
    for (EventListener* listener : removed) unregister(listener);
}

std::size_t EventDispatcher::listenerCount() const {
    return listeners_.size();
}

// The returned pointers are not retained. A null node gives the fixed-priority listeners.
std::vector<EventListener*> EventDispatcher::listenersForNode(const Node* node) const {
    std::vector<EventListener*> found;
    for (EventListener* listener : listeners_) {
        if (listener->node_ == node) found.push_back(listener);
    }
    return found;
}

// --- ordering ---------------------------------------------------------------------------------

bool EventDispatcher::isActive(const EventListener& listener) {
    return listener.registered_ && listener.enabled_ &&
           (listener.node_ == nullptr || listener.node_->isRunning());
}

// Builds the call order: node-bound listeners first, from the highest drawing order down, then
// fixed ones from the lowest priority up. Fixed priorities 1, -5, 1 run as -5, then the two 1s as
// registered, all after the bound listeners. Each result is retained, so the caller must pass the
// vector to releaseAll.
std::vector<EventListener*> EventDispatcher::snapshot(
    Event::Type type, const std::function<bool(const EventListener&)>& accept) const {
    std::vector<EventListener*> bound;
    std::vector<EventListener*> unbound;
    for (EventListener* listener : listeners_) {
        // The type is tested before `accept`, because the callers' predicates cast to the listener
        // class of that type.
        if (listener->type_ != type || !isActive(*listener) || !accept(*listener)) continue;
        (listener->node_ != nullptr ? bound : unbound).push_back(listener);
    }
    // Ordering needs a walk of the trees; listeners that all belong to one node need none.
    const bool severalNodes = std::any_of(bound.begin(), bound.end(), [&](const EventListener* l) {
        // Not reached when `bound` is empty, so front() has an element to return.
        return l->node_ != bound.front()->node_;
    });
    if (severalNodes) {
        std::vector<const Node*> roots;
        for (const EventListener* listener : bound) {
            const Node* root = rootOf(listener->node_);
            // Bound nodes can belong to separate trees; each root goes in once, so the lookups
            // below cover the nodes of all those trees.
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
        }
        const auto order = drawingOrder(roots);
        std::stable_sort(bound.begin(), bound.end(),
                         [&](const EventListener* a, const EventListener* b) {
                             return order.at(a->node_) > order.at(b->node_);
                         });
    }
    std::stable_sort(unbound.begin(), unbound.end(),
                     [](const EventListener* a, const EventListener* b) {
                         return a->fixedPriority_ < b->fixedPriority_;
                     });
    bound.insert(bound.end(), unbound.begin(), unbound.end());
    for (EventListener* listener : bound) listener->retain();
    return bound;
}

void EventDispatcher::releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

// --- dispatch ---------------------------------------------------------------------------------

void EventDispatcher::dispatchEvent(Event& event) {
    // Custom events go out even while the dispatcher is disabled; `enabled_` holds back keys and
    // new touches.
    switch (event.type()) {
        case Event::Type::Custom:
            dispatchCustom(static_cast<CustomEvent&>(event));
            break;
        case Event::Type::Keyboard:
            if (enabled_) dispatchKeyEvent(static_cast<KeyEvent&>(event));
            break;
        case Event::Type::Touch: {
            // Touches are tracked by id, so a hand-made touch event goes through the same entry
            // points.
            auto& touchEvent = static_cast<TouchEvent&>(event);
            if (touchEvent.touch() == nullptr) return;
            // Only the id and location are taken over: listeners get the dispatcher's own Touch
            // and a new TouchEvent, not the objects passed in.
            const int id = touchEvent.touch()->id();
            const Vec2 at = touchEvent.touch()->getLocation();
            switch (touchEvent.phase()) {
                case TouchPhase::Began:
                    handleTouchBegan(id, at);
                    break;
                case TouchPhase::Moved:
                    handleTouchMoved(id, at);
                    break;
                case TouchPhase::Ended:
                    handleTouchEnded(id, at);
                    break;
                case TouchPhase::Canceled:
                    handleTouchCancelled(id);
                    break;
            }
            break;
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    CustomEvent event(eventName, userData);
    dispatchCustom(event);
}

void EventDispatcher::dispatchCustom(CustomEvent& event) {
    const auto listeners = snapshot(Event::Type::Custom, [&](const EventListener& listener) {
        return static_cast<const CustomListener&>(listener).eventName() == event.getEventName();
    });
    for (EventListener* listener : listeners) {
        if (!isActive(*listener))
            continue;  // removed, disabled or taken off stage by an earlier one
        event.setCurrentTarget(listener->node_);
        static_cast<CustomListener*>(listener)->invoke(&event);
        if (event.isStopped()) break;
    }
    releaseAll(listeners);
}

void EventDispatcher::handleKey(KeyCode key, bool pressed) {
    ++inputs_;
    if (!enabled_) return;
    KeyEvent event(key, pressed);
    dispatchKeyEvent(event);
}

void EventDispatcher::dispatchKeyEvent(KeyEvent& event) {
    const auto listeners =
        snapshot(Event::Type::Keyboard, [](const EventListener&) { return true; });
    for (EventListener* listener : listeners) {
        if (!isActive(*listener)) continue;
        auto* keys = static_cast<KeyListener*>(listener);
        // A copy, so a callback that replaces itself does not destroy the function it runs in.
        const auto callback = event.isPressed() ? keys->onKeyPressed : keys->onKeyReleased;
        if (!callback) continue;
        event.setCurrentTarget(listener->node_);
        callback(event.key(), &event);
        if (event.isStopped()) break;
    }
    releaseAll(listeners);
}

// --- touches ----------------------------------------------------------------------------------

std::shared_ptr<EventDispatcher::TouchState> EventDispatcher::findTouch(int id) const {
    for (const auto& state : touches_) {
        if (state->touch->id() == id) return state;
    }
    return nullptr;
}

void EventDispatcher::forgetTouch(const std::shared_ptr<TouchState>& state) {
    const auto it = std::find(touches_.begin(), touches_.end(), state);
    if (it == touches_.end()) return;  // already dropped by a callback
    touches_.erase(it);
    std::vector<EventListener*> owners;
    // Swapping empties the shared state before the references go, so a holder of the state cannot
    // release the same claims again.
    owners.swap(state->owners);
    releaseAll(owners);
}

void EventDispatcher::handleTouchBegan(int id, Vec2 location) {
    ++inputs_;
    // A touch that begins while disabled is not tracked, so its later moves and end find no state
    // and do nothing.
    if (!enabled_) return;
    if (findTouch(id) != nullptr) handleTouchCancelled(id);  // the platform lost that touch's end
    auto state = std::make_shared<TouchState>();
    state->touch = std::make_unique<Touch>(id, location);
    // Listed before the callbacks run, so a listener removed by one of them loses its claim on
    // this touch in unregister.
    touches_.push_back(state);

    TouchEvent event(TouchPhase::Began, state->touch.get());
    const auto listeners = snapshot(Event::Type::Touch, [](const EventListener& listener) {
        return static_cast<bool>(static_cast<const TouchListener&>(listener).onTouchBegan);
    });
    for (EventListener* listener : listeners) {
        if (!isActive(*listener)) continue;
        auto* touches = static_cast<TouchListener*>(listener);
        const auto began = touches->onTouchBegan;
        if (!began) continue;
        event.setCurrentTarget(listener->node_);
        const bool taken = began(state->touch.get(), &event);
        // A callback may remove its own listener; unregister has then already dropped its claims,
        // and a new one here would outlive the registration.
        if (taken && listener->registered_) {
            listener->retain();
            state->owners.push_back(listener);
        }
        // Swallowing counts only together with acceptance. Say A swallows but declines, B accepts
        // without swallowing, C accepts and swallows: B and C own the touch, and D after them is
        // not asked.
        if ((taken && touches->isSwallowTouches()) || event.isStopped()) break;
    }
    releaseAll(listeners);
    if (state->owners.empty()) forgetTouch(state);
}

// Sends one phase to the touch's owners in the order they claimed it, skipping those that are
// inactive now. A stopped event ends the round, but ownership stays as it was.
void EventDispatcher::deliverToOwners(const std::shared_ptr<TouchState>& state, TouchPhase phase) {
    TouchEvent event(phase, state->touch.get());
    // Callbacks can shrink `state->owners` through unregister, so the walk uses a retained copy.
    const std::vector<EventListener*> owners = state->owners;
    for (EventListener* owner : owners) owner->retain();
    for (EventListener* owner : owners) {
        if (!isActive(*owner)) continue;
        auto* touches = static_cast<TouchListener*>(owner);
        std::function<void(Touch*, Event*)> callback;
        switch (phase) {
            case TouchPhase::Moved:
                callback = touches->onTouchMoved;
                break;
            case TouchPhase::Ended:
                callback = touches->onTouchEnded;
                break;
            case TouchPhase::Canceled:
                callback = touches->onTouchCancelled;
                break;
            case TouchPhase::Began:
                break;
        }
        if (!callback) continue;
        event.setCurrentTarget(owner->node_);
        callback(state->touch.get(), &event);
        if (event.isStopped()) break;
    }
    releaseAll(owners);
}

// There is no `enabled_` check here or for the end and cancel, so a touch accepted before
// disabling still runs to its finish.
void EventDispatcher::handleTouchMoved(int id, Vec2 location) {
    ++inputs_;
    const auto state = findTouch(id);
    if (state == nullptr) return;
    state->touch->moveTo(location);
    deliverToOwners(state, TouchPhase::Moved);
}

void EventDispatcher::handleTouchEnded(int id, Vec2 location) {
    ++inputs_;
    // The local shared pointer keeps the state usable when a callback drops the touch, for
    // instance through removeAllListeners; forgetTouch then finds nothing to erase.
    const auto state = findTouch(id);
    if (state == nullptr) return;
    if (!(state->touch->getLocation() == location)) state->touch->moveTo(location);
    deliverToOwners(state, TouchPhase::Ended);
    forgetTouch(state);
}

void EventDispatcher::handleTouchCancelled(int id) {
    ++inputs_;
    const auto state = findTouch(id);
    if (state == nullptr) return;
    deliverToOwners(state, TouchPhase::Canceled);
    forgetTouch(state);
}

}  // namespace engine

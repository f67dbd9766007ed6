#pragma once
// Input and custom events, and the dispatcher that delivers them.
//
// Listeners bound to a node run only while that node is on the running scene and are dropped when
// the node is destroyed. Dispatch is synchronous: every listener has run when dispatch returns. A
// listener removed during a dispatch (or whose node is destroyed) is not called afterwards; one
// added during a dispatch is first called by the next dispatch.
//
// Order: bound listeners first, front-most node first (the reverse of drawing order, counting
// hidden nodes too: visibility does not filter events, a widget checks its own), listeners of one
// node in the order they were added; then unbound listeners by ascending fixed priority, ties in
// order added.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/create.h"
#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Node;

class Event {
  public:
    enum class Type { Touch, Keyboard, Custom };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    [[nodiscard]] Type type() const { return type_; }
    // A listener may stop the event from reaching the listeners after it.
    void stopPropagation() { stopped_ = true; }
    [[nodiscard]] bool isStopped() const { return stopped_; }
    // The node of the listener being called, or null for an unbound listener.
    [[nodiscard]] Node* currentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

  private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

// One finger (or the mouse). Locations are design points, origin bottom-left.
class Touch {
  public:
    Touch(int id, Vec2 location)
        : id_(id), location_(location), start_(location), previous_(location) {}
    [[nodiscard]] int id() const { return id_; }
    [[nodiscard]] Vec2 getLocation() const { return location_; }
    [[nodiscard]] Vec2 getStartLocation() const { return start_; }
    [[nodiscard]] Vec2 getPreviousLocation() const { return previous_; }
    void moveTo(Vec2 location) {
        previous_ = location_;
        location_ = location;
    }

  private:
    int id_;
    Vec2 location_;
    Vec2 start_;
    Vec2 previous_;
};

// Where a touch is in its life; the one phase type of touch events, buttons and layout callbacks.
enum class TouchPhase { Began, Moved, Ended, Canceled };

// A widget's touch handler (a button's, or one a layout names): the widget and the phase.
using TouchCallback = std::function<void(Ref* sender, TouchPhase phase)>;

class TouchEvent : public Event {
  public:
    TouchEvent(TouchPhase phase, Touch* touch) : Event(Type::Touch), phase_(phase), touch_(touch) {}
    [[nodiscard]] TouchPhase phase() const { return phase_; }
    [[nodiscard]] Touch* touch() const { return touch_; }

  private:
    TouchPhase phase_;
    Touch* touch_;
};

// The keys the engine tells apart: the back key, the number keys 1 to 9 (digit row or keypad), and
// every other key.
enum class KeyCode {
    Back,
    Other,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9
};

// 1..9 for a number key, nothing for any other key.
[[nodiscard]] constexpr std::optional<int> digitOf(KeyCode key) {
    const int offset = static_cast<int>(key) - static_cast<int>(KeyCode::Digit1);
    if (offset < 0 || offset > 8) return std::nullopt;
    return offset + 1;
}

// The number key of a digit 1..9, nothing for any other number.
[[nodiscard]] constexpr std::optional<KeyCode> keyOfDigit(int digit) {
    if (digit < 1 || digit > 9) return std::nullopt;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + digit - 1);
}

class KeyEvent : public Event {
  public:
    KeyEvent(KeyCode key, bool pressed) : Event(Type::Keyboard), key_(key), pressed_(pressed) {}
    [[nodiscard]] KeyCode key() const { return key_; }
    [[nodiscard]] bool isPressed() const { return pressed_; }

  private:
    KeyCode key_;
    bool pressed_;
};

// A named event with an optional user-data pointer, valid only while the dispatch runs.
class CustomEvent : public Event {
  public:
    explicit CustomEvent(std::string name, void* userData = nullptr)
        : Event(Type::Custom), name_(std::move(name)), userData_(userData) {}
    [[nodiscard]] const std::string& getEventName() const { return name_; }
    [[nodiscard]] void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

  private:
    std::string name_;
    void* userData_;
};

class EventListener : public Ref {
  public:
    [[nodiscard]] Event::Type type() const { return type_; }
    [[nodiscard]] Node* node() const { return node_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    [[nodiscard]] bool isRegistered() const { return registered_; }

  protected:
    explicit EventListener(Event::Type type) : type_(type) {}

  private:
    friend class EventDispatcher;
    Event::Type type_;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool registered_ = false;
    int fixedPriority_ = 0;
};

// One-by-one touch listener. A new touch is offered to listeners front-most node first; every
// listener whose onTouchBegan returns true gets that touch's moves and its end (or cancel). With
// swallowing on, a taken touch is offered to no listener below; with it off, later listeners are
// still asked. A listener without onTouchBegan is never offered a touch.
class TouchListener : public EventListener {
  public:
    static TouchListener* create();
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    [[nodiscard]] bool isSwallowTouches() const { return swallow_; }

  private:
    TouchListener() : EventListener(Event::Type::Touch) {}
    friend struct engine::Creator;
    bool swallow_ = false;
};

class KeyListener : public EventListener {
  public:
    static KeyListener* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

  private:
    KeyListener() : EventListener(Event::Type::Keyboard) {}
    friend struct engine::Creator;
};

class CustomListener : public EventListener {
  public:
    static CustomListener* create(const std::string& eventName,
                                  std::function<void(CustomEvent*)> callback);
    [[nodiscard]] const std::string& eventName() const { return name_; }
    void invoke(CustomEvent* event) const {
        if (callback_) callback_(event);
    }

  private:
    CustomListener(std::string name, std::function<void(CustomEvent*)> callback)
        : EventListener(Event::Type::Custom),
          name_(std::move(name)),
          callback_(std::move(callback)) {}
    friend struct engine::Creator;
    std::string name_;
    std::function<void(CustomEvent*)> callback_;
};

class EventDispatcher {
  public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Binds the listener to `node`: called front-most node first, only while the node is running.
    void addListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // An unbound listener, always active; lower priority values are called first (after bound ones
    // for touches, before them never).
    void addListenerWithFixedPriority(EventListener* listener, int priority);
    // Shorthand for an unbound custom listener; returns it so it can be removed.
    CustomListener* addCustomListener(const std::string& eventName,
                                      std::function<void(CustomEvent*)> callback);
    void removeListener(EventListener* listener);
    void removeListenersForNode(Node* node);
    void removeCustomListeners(const std::string& eventName);
    void removeAllListeners();

    void dispatchEvent(Event& event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    [[nodiscard]] std::size_t listenerCount() const;
    [[nodiscard]] std::vector<EventListener*> listenersForNode(const Node* node) const;

    // Touch entry points used by the backends (design points). A touch that no listener takes is
    // forgotten; a new touch with the id of an active one cancels the old one first.
    void handleTouchBegan(int id, Vec2 location);
    void handleTouchMoved(int id, Vec2 location);
    void handleTouchEnded(int id, Vec2 location);
    void handleTouchCancelled(int id);
    void handleKey(KeyCode key, bool pressed);
    // Touches and keys handed in so far (each call above counts once, taken or not).
    [[nodiscard]] std::uint64_t inputCount() const { return inputs_; }

    // While disabled, new touches and keys are dropped (the director does this during a fade);
    // moves and ends of touches already taken still reach their owners, and custom events always
    // flow.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }

  private:
    struct TouchState {
        std::unique_ptr<Touch> touch;
        std::vector<EventListener*> owners;  // retained; the listeners whose onTouchBegan took it
    };
    // Registered, enabled listeners of `type` that `accept` likes, in calling order, each retained
    // (release with releaseAll) so a callback cannot free one the walk still holds.
    [[nodiscard]] std::vector<EventListener*> snapshot(
        Event::Type type, const std::function<bool(const EventListener&)>& accept) const;
    static void releaseAll(const std::vector<EventListener*>& listeners);
    [[nodiscard]] static bool isActive(const EventListener& listener);
    [[nodiscard]] std::shared_ptr<TouchState> findTouch(int id) const;
    void forgetTouch(const std::shared_ptr<TouchState>& state);
    void dispatchCustom(CustomEvent& event);
    void dispatchKeyEvent(KeyEvent& event);
    void deliverToOwners(const std::shared_ptr<TouchState>& state, TouchPhase phase);
    void unregister(EventListener* listener);

    std::vector<EventListener*> listeners_;  // retained, in the order added
    std::vector<std::shared_ptr<TouchState>> touches_;
    std::uint64_t inputs_ = 0;
    bool enabled_ = true;
};

}  // namespace engine

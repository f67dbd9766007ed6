/*
 * Turns the page's numbered input events into the engine's touches, keys and background changes.
 * Every pointer event is converted to design points, then matched against the mouse flag or the
 * map of fingers that are down, so a move or an end is passed on only for a touch that began here.
 * Entering the background cancels the open touches, and until the foreground returns pointers and
 * keys are dropped.
 */
#include "web_input.h"

#include <climits>
#include <optional>

#include "engine/backend.h"
#include "engine/director.h"
#include "engine/events.h"

namespace engine::web {

namespace {

// Finger touches are numbered from 1, so the mouse never shares a number with one.
constexpr int kMouseTouch = 0;
// The page's key numbers: 1 the back key, 11 to 19 the number keys 1 to 9, 0 any other key.
constexpr int kBackKey = 1;
constexpr int kFirstDigitKey = 11;

KeyCode keyCodeOf(int number) {
    if (number == kBackKey) return KeyCode::Back;
    // Key number 11 becomes digit 1 and 19 becomes digit 9; whatever keyOfDigit does not accept
    // ends as Other.
    if (const std::optional<KeyCode> digit = keyOfDigit(number - kFirstDigitKey + 1)) return *digit;
    return KeyCode::Other;
}

}  // namespace

// For the key kinds pointerNumber carries the key's number, and the position and window matter
// only to the pointer kinds.
void InputTranslator::handle(WebInputKind kind, int pointerNumber, Vec2 at, Director& director,
                             Size window) {
    switch (kind) {
        case WebInputKind::PointerDown:
        case WebInputKind::PointerMove:
        case WebInputKind::PointerUp:
        case WebInputKind::PointerCancel:
            pointer(kind, pointerNumber, at, director, window);
            break;
        case WebInputKind::KeyDown:
            key(pointerNumber, true, director);
            break;
        case WebInputKind::KeyUp:
            key(pointerNumber, false, director);
            break;
        case WebInputKind::Back:
            // The browser's back button has no key to hold: pressed and released at once.
            key(kBackKey, true, director);
            key(kBackKey, false, director);
            break;
        case WebInputKind::Hidden:
            enterBackground(director);
            break;
        case WebInputKind::Shown:
            enterForeground(director);
            break;
    }
}

void InputTranslator::pointer(WebInputKind kind, int pointerNumber, Vec2 at, Director& director,
                              Size window) {
    // Touches made while hidden would have no end; the page sends none, this makes sure.
    if (background_) return;
    EventDispatcher& dispatcher = director.getEventDispatcher();
    // The same show-all viewport that present() draws with, so a touch lands on what is seen under
    // it. It is worked out for each event from the window size passed in.
    const Vec2 design = Viewport::showAll(director.getDesignSize(), window).toDesign(at);
    if (pointerNumber == kMousePointer) {
        // The flag pairs each begin with one end or cancel: a second press while down is ignored,
        // and so is movement with no button held.
        if (kind == WebInputKind::PointerDown && !mouseDown_) {
            mouseDown_ = true;
            dispatcher.handleTouchBegan(kMouseTouch, design);
        } else if (kind == WebInputKind::PointerMove && mouseDown_) {
            dispatcher.handleTouchMoved(kMouseTouch, design);
        } else if (kind == WebInputKind::PointerUp && mouseDown_) {
            mouseDown_ = false;
            dispatcher.handleTouchEnded(kMouseTouch, design);
        } else if (kind == WebInputKind::PointerCancel && mouseDown_) {
            mouseDown_ = false;
            dispatcher.handleTouchCancelled(kMouseTouch);
        }
        return;
    }
    if (kind == WebInputKind::PointerDown) {
        // A repeated press keeps the touch number it has; a new one would leave the first touch
        // without an end.
        if (fingers_.contains(pointerNumber)) return;
        const int touch = nextFingerTouch_;
        // Wraps to 1 instead of overflowing, which also skips the mouse's 0.
        nextFingerTouch_ = nextFingerTouch_ == INT_MAX ? 1 : nextFingerTouch_ + 1;
        fingers_[pointerNumber] = touch;
        dispatcher.handleTouchBegan(touch, design);
        return;
    }
    const auto found = fingers_.find(pointerNumber);
    if (found == fingers_.end()) return;  // a pen hovering, a finger that began elsewhere
    const int touch = found->second;
    if (kind == WebInputKind::PointerMove) {
        dispatcher.handleTouchMoved(touch, design);
        return;
    }
    // Erasing makes the iterator invalid, hence the copy of the touch number above. The finger is
    // already forgotten when the handlers run.
    fingers_.erase(found);
    if (kind == WebInputKind::PointerUp) {
        dispatcher.handleTouchEnded(touch, design);
    } else {
        dispatcher.handleTouchCancelled(touch);
    }
}

void InputTranslator::key(int number, bool pressed, Director& director) {
    if (background_) return;
    director.getEventDispatcher().handleKey(keyCodeOf(number), pressed);
}

// Later moves and releases of these pointers find nothing down and are ignored, so a touch is not
// ended twice.
void InputTranslator::cancelTouches(Director& director) {
    EventDispatcher& dispatcher = director.getEventDispatcher();
    if (mouseDown_) {
        mouseDown_ = false;
        dispatcher.handleTouchCancelled(kMouseTouch);
    }
    for (const auto& [pointerNumber, touch] : fingers_) dispatcher.handleTouchCancelled(touch);
    fingers_.clear();
}

void InputTranslator::enterBackground(Director& director) {
    if (background_) return;
    // Set before the cancelling: pointer() then returns at once, so no event handled meanwhile can
    // change fingers_ while cancelTouches walks it. The director hears of the background only
    // after the touches are over.
    background_ = true;
    cancelTouches(director);
    director.handleEnterBackground();
}

void InputTranslator::enterForeground(Director& director) {
    // A Shown without a Hidden before it, such as a repeated one, does not reach the director.
    if (!background_) return;
    background_ = false;
    director.handleEnterForeground();
}

}  // namespace engine::web

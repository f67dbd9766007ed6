/*
 * Turns SDL input, window and app events into calls on the director and its event dispatcher. The
 * mouse and finger paths convert positions to design coordinates and remember open touches in
 * mouseDown_ and fingers_, so that a move or an end is passed on just for a touch that has begun.
 * background_ and quitting_ make several SDL events that report the same change act once. Entering
 * the background and quitting both cancel open touches before the director is told.
 */
#include "sdl2_input.h"

#include <climits>

#include "engine/backend.h"
#include "engine/director.h"
#include "engine/events.h"

namespace engine::sdl2 {

namespace {

constexpr int kMouseTouch = 0;

// Keys not mapped here, both zero keys included, become Other. For SDLK_5 the sum is SDLK_5 -
// SDLK_1 + 1 = 5; the range tests keep the argument within 1 to 9, and the result is dereferenced
// on that basis.
KeyCode keyCodeOf(SDL_Keycode key) {
    // SDL numbers the digit row 1..9 and the keypad 1..9 consecutively.
    if (key >= SDLK_1 && key <= SDLK_9) return *keyOfDigit(key - SDLK_1 + 1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return *keyOfDigit(key - SDLK_KP_1 + 1);
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:  // the Android back button
            return KeyCode::Back;
        default:
            return KeyCode::Other;
    }
}

// The viewport is built anew from the window size passed in, so a resize leaves no stale mapping
// behind.
Vec2 toDesign(Director& director, Size window, float x, float y) {
    return Viewport::showAll(director.getDesignSize(), window).toDesign({x, y});
}

}  // namespace

void InputTranslator::handle(const SDL_Event& event, Director& director, Size window) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            handleMouse(event, director, window);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            handleFinger(event, director, window);
            break;
        case SDL_KEYDOWN:
            // Holding a key makes SDL send more key-downs with repeat set; dropping them makes a
            // held key one press.
            if (event.key.repeat == 0) {
                director.getEventDispatcher().handleKey(keyCodeOf(event.key.keysym.sym), true);
            }
            break;
        case SDL_KEYUP:
            director.getEventDispatcher().handleKey(keyCodeOf(event.key.keysym.sym), false);
            break;
        case SDL_WINDOWEVENT:
            handleWindow(event.window, director);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground(director);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground(director);
            break;
        case SDL_QUIT:
            quit(director);
            break;
        default:
            break;
    }
}

void InputTranslator::handleMouse(const SDL_Event& event, Director& director, Size window) {
    EventDispatcher& dispatcher = director.getEventDispatcher();
    if (event.type == SDL_MOUSEMOTION) {
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        dispatcher.handleTouchMoved(kMouseTouch,
                                    toDesign(director, window, static_cast<float>(event.motion.x),
                                             static_cast<float>(event.motion.y)));
        return;
    }
    const SDL_MouseButtonEvent& button = event.button;
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return;
    const Vec2 at =
        toDesign(director, window, static_cast<float>(button.x), static_cast<float>(button.y));
    // The flag pairs the calls: a second press is ignored while one is open, and a release that
    // comes after cancelTouches has cleared the flag does not end a cancelled touch.
    if (event.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        mouseDown_ = true;
        dispatcher.handleTouchBegan(kMouseTouch, at);
    } else if (event.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        dispatcher.handleTouchEnded(kMouseTouch, at);
    }
}

// A finger at x 0.25 in a window 800 wide is at 200 before toDesign. The map ties SDL's finger id
// to the int id the dispatcher sees until the finger lifts or is cancelled.
void InputTranslator::handleFinger(const SDL_Event& event, Director& director, Size window) {
    EventDispatcher& dispatcher = director.getEventDispatcher();
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // Finger positions come normalised to 0..1 of the window.
    const Vec2 at = toDesign(director, window, finger.x * window.width, finger.y * window.height);
    if (event.type == SDL_FINGERDOWN) {
        if (fingers_.contains(finger.fingerId)) return;
        const int touch = nextFingerTouch_;
        // Adding 1 to INT_MAX would overflow a signed int; going back to 1 also keeps 0 for the
        // mouse.
        nextFingerTouch_ = nextFingerTouch_ == INT_MAX ? 1 : nextFingerTouch_ + 1;
        fingers_[finger.fingerId] = touch;
        dispatcher.handleTouchBegan(touch, at);
        return;
    }
    auto found = fingers_.find(finger.fingerId);
    // A finger cancelled by cancelTouches is no longer in the map, so its later moves and lift
    // stop here.
    if (found == fingers_.end()) return;
    const int touch = found->second;
    if (event.type == SDL_FINGERMOTION) {
        dispatcher.handleTouchMoved(touch, at);
    } else {
        // The id was copied to touch first, because erasing makes found invalid.
        fingers_.erase(found);
        dispatcher.handleTouchEnded(touch, at);
    }
}

void InputTranslator::handleWindow(const SDL_WindowEvent& event, Director& director) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground(director);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            enterForeground(director);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit(director);
            break;
        default:
            break;
    }
}

// Forgetting the touches makes their later release events fall through. nextFingerTouch_ is not
// reset, so the next finger does not take the id of one just cancelled.
void InputTranslator::cancelTouches(Director& director) {
    EventDispatcher& dispatcher = director.getEventDispatcher();
    if (mouseDown_) {
        mouseDown_ = false;
        dispatcher.handleTouchCancelled(kMouseTouch);
    }
    for (const auto& [finger, touch] : fingers_) dispatcher.handleTouchCancelled(touch);
    fingers_.clear();
}

void InputTranslator::enterBackground(Director& director) {
    if (background_ || quitting_) return;
    background_ = true;
    cancelTouches(director);
    director.handleEnterBackground();
}

// RESTORED also follows un-maximising; only a return from the background counts.
void InputTranslator::enterForeground(Director& director) {
    if (!background_ || quitting_) return;
    background_ = false;
    director.handleEnterForeground();
}

// Closing the window sends both a close and a quit event; the application hears of it once. Closed
// while in the background (minimised), the background steps have already run and are not repeated.
void InputTranslator::quit(Director& director) {
    if (quitting_) return;
    // Set before the calls below and never cleared, so later background and foreground events are
    // ignored too.
    quitting_ = true;
    cancelTouches(director);
    if (background_) {
        director.end();
    } else {
        director.handleQuit();
    }
}

}  // namespace engine::sdl2

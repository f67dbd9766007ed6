#pragma once
// Turns the page's queued input into the director's input calls, with the desktop's rules.
//
// The mouse is touch 0 while its left button is down; each finger (or pen) gets its own touch id
// from 1 up. Escape, Backspace and the browser's back button are the back key; the number keys of
// the digit row and the keypad are the number keys. The page being hidden (another tab, a
// minimised window) is the background, shown again the foreground; going to the background cancels
// the touches in progress, since their ends would never arrive.
#include <map>

#include "engine/geometry.h"

namespace engine {
class Director;
}

namespace engine::web {

// What the page queues (web_backend.js numbers them the same).
enum class WebInputKind {
    PointerDown = 1,
    PointerMove = 2,
    PointerUp = 3,
    PointerCancel = 4,
    KeyDown = 5,
    KeyUp = 6,
    Back = 7,
    Hidden = 8,
    Shown = 9,
};

// The pointer number the page gives the mouse.
inline constexpr int kMousePointer = -1;

class InputTranslator {
  public:
    // Delivers one queued input. `pointer` is the pointer (or key) number the page gave, `at` its
    // place in drawing-buffer pixels, `window` the drawing buffer's size.
    void handle(WebInputKind kind, int pointer, Vec2 at, Director& director, Size window);
    [[nodiscard]] bool inBackground() const { return background_; }

  private:
    void pointer(WebInputKind kind, int pointer, Vec2 at, Director& director, Size window);
    void key(int number, bool pressed, Director& director);
    void enterBackground(Director& director);
    void enterForeground(Director& director);
    void cancelTouches(Director& director);

    bool mouseDown_ = false;
    std::map<int, int> fingers_;  // pointer number -> touch id
    int nextFingerTouch_ = 1;
    bool background_ = false;
};

}  // namespace engine::web

#pragma once
// Turns SDL events into the director's input calls.
//
// The mouse is touch 0 while its left button is down; each finger gets its own touch id from 1 up.
// Mouse events SDL makes up from fingers are ignored, so a tap is one touch. Going to the
// background cancels the touches in progress, since their ends would never arrive.
#include <SDL.h>

#include <map>

#include "engine/geometry.h"

namespace engine {
class Director;
}

namespace engine::sdl2 {

class InputTranslator {
  public:
    // Delivers one event. `window` is the window's size in the coordinates mouse events use.
    void handle(const SDL_Event& event, Director& director, Size window);
    [[nodiscard]] bool inBackground() const { return background_; }

  private:
    void handleMouse(const SDL_Event& event, Director& director, Size window);
    void handleFinger(const SDL_Event& event, Director& director, Size window);
    void handleWindow(const SDL_WindowEvent& event, Director& director);
    void enterBackground(Director& director);
    void enterForeground(Director& director);
    void quit(Director& director);
    void cancelTouches(Director& director);

    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFingerTouch_ = 1;
    bool background_ = false;
    bool quitting_ = false;
};

}  // namespace engine::sdl2

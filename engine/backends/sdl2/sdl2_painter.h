#pragma once
// Draws one frame's draw list with an SDL renderer, letterboxed by a show-all viewport.
//
// Pictures and texts are placed by their anchor and world position, scaled, mirrored (flippedX or a
// negative scale) and turned clockwise around the anchor; opacity and tint modulate the texture.
// Rectangles follow their full world transform. Nothing is drawn outside the design area.
#include <SDL.h>

#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/window_placement.h"
#include "sdl2_pictures.h"
#include "sdl2_text.h"

namespace engine::sdl2 {

class Painter {
  public:
    Painter(PictureCache& pictures, TextRenderer& text) : pictures_(pictures), text_(text) {}

    // Draws into the renderer's current target, which the caller has cleared.
    void paint(SDL_Renderer* renderer, const DrawList& frame, const Viewport& viewport);

  private:
    void picture(const DrawItem& item);
    void text(const DrawItem& item);
    void rectangle(const DrawItem& item);
    // Copies `texture` (its `source` part, or all of it) as a w x h pixel box anchored like `item`.
    void place(SDL_Texture* texture, const SDL_Rect* source, float width, float height,
               const DrawItem& item);

    PictureCache& pictures_;
    TextRenderer& text_;
    SDL_Renderer* renderer_ = nullptr;
    Viewport viewport_;
};

}  // namespace engine::sdl2

#pragma once
// Draws one frame's draw list on the page's canvas, letterboxed by a show-all viewport, with the
// desktop painter's rules (backends/sdl2/sdl2_painter.cpp), so the same frame looks the same:
//
// Pictures and texts are placed by their anchor and world position, scaled, mirrored (flippedX or
// a negative scale) and turned clockwise around the anchor; opacity and tint modulate the picture.
// Texts are drawn at the window's pixel size so letters stay sharp at any scale. Rectangles follow
// their full world transform. Nothing is drawn outside the design area.
#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/window_placement.h"
#include "web_pictures.h"
#include "web_text.h"

namespace engine::web {

class Painter {
  public:
    Painter(PictureStore& pictures, TextMeasurer& text) : pictures_(pictures), text_(text) {}

    // True when every picture the frame shows is decoded (or unusable, so it will never be), so
    // the frame can be drawn as it is meant to look.
    [[nodiscard]] bool canPaint(const DrawList& frame);
    // Clears the canvas and draws the frame.
    void paint(const DrawList& frame, const Viewport& viewport);

  private:
    void picture(const DrawItem& item);
    void text(const DrawItem& item);
    void rectangle(const DrawItem& item);

    PictureStore& pictures_;
    TextMeasurer& text_;
    Viewport viewport_;
};

}  // namespace engine::web

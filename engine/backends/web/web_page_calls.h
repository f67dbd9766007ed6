#pragma once
// The calls from the web backend into its page code (web_backend.js, linked with --js-library).
// Every call returns at once; what the browser does asynchronously (decoding a picture, a sound or
// a font) is asked for here and its outcome read back later by polling. Texts go as UTF-8
// pointers, numbers as numbers; nothing here keeps a pointer after it returns.
#include <cstddef>

extern "C" {

// --- the canvas ---------------------------------------------------------------------------------
// Takes the page's canvas, sizes its drawing buffer to the window at the device's pixel ratio and
// starts listening for input; the page's title becomes `title`. False when the page has no canvas
// or no 2D context.
bool trelline_web_open_canvas(const char* title);
// The drawing buffer's size in device pixels (the window size the engine letterboxes into).
int trelline_web_canvas_width();
int trelline_web_canvas_height();
// True once after the drawing buffer was resized (the window or its pixel ratio changed).
bool trelline_web_take_resized();

// --- drawing one frame
// ---------------------------------------------------------------------------- Clears the whole
// buffer to black and clips what follows to the design area (device pixels).
void trelline_web_begin_frame(int clipX, int clipY, int clipWidth, int clipHeight);
void trelline_web_end_frame();
// Draws a decoded picture (its source part, or the whole of it when sourceWidth <= 0) as a box of
// width x height device pixels. The box is mirrored within itself as asked, then turned clockwise
// by `degrees` around its point (centreX, centreY) (offsets from its top-left corner), which lands
// on (anchorX, anchorY). The colour multiplies the picture's, `alpha` (0..1) is its opacity.
void trelline_web_draw_picture(int picture, int sourceX, int sourceY, int sourceWidth,
                               int sourceHeight, float anchorX, float anchorY, float centreX,
                               float centreY, float width, float height, float degrees, bool flipX,
                               bool flipY, int red, int green, int blue, float alpha);
// Draws one line of text in a face (font < 0: the page's default face) at `pixelSize`, in the
// colour and opacity given, placed as trelline_web_draw_picture places a box of width x height
// pixels: its line box scaled by scaleX, scaleY (both positive), in which the text starts
// (originX, baseline) pixels from the line box's top-left corner.
void trelline_web_draw_text(int font, int pixelSize, const char* text, float originX,
                            float baseline, float anchorX, float anchorY, float centreX,
                            float centreY, float width, float height, float scaleX, float scaleY,
                            float degrees, bool flipX, bool flipY, int red, int green, int blue,
                            float alpha);
// Fills a quadrilateral given by its corners in order (device pixels).
void trelline_web_fill_quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                            float y3, int red, int green, int blue, float alpha);

// --- pictures
// ------------------------------------------------------------------------------------- Starts
// decoding a picture file's bytes (copied before the call returns) under `picture`.
void trelline_web_picture_decode(int picture, const unsigned char* bytes, std::size_t size);
// 0 while decoding, 1 once decoded, -1 when the browser could not decode it.
int trelline_web_picture_state(int picture);
void trelline_web_picture_release(int picture);

// --- fonts
// ---------------------------------------------------------------------------------------- Starts
// loading a font file's bytes (copied before the call returns) as the face `font`.
void trelline_web_font_load(int font, const unsigned char* bytes, std::size_t size);
// 0 while loading, 1 once usable, -1 when the browser refused the file.
int trelline_web_font_state(int font);
// What the canvas measures of one line at `pixelSize` in a loaded face (font < 0: the page's
// default face), in pixels from the text's start on its baseline.
struct WebTextMeasure {
    float advance;     // where the next text would start
    float faceAscent;  // the face's ascent and descent (the default face's line box)
    float faceDescent;
    float left;    // how far the letters reach left of the start (negative: they begin right of it)
    float right;   // how far they reach right of it
    float ascent;  // how far they reach above the baseline
    float descent;  // how far they reach below it
};
void trelline_web_measure_text(int font, int pixelSize, const char* text, WebTextMeasure* measure);

// --- sound
// ---------------------------------------------------------------------------------------- Starts
// decoding a sound file's bytes (copied before the call returns) under `sound`.
void trelline_web_sound_decode(int sound, const unsigned char* bytes, std::size_t size);
// 0 while decoding, 1 once decoded, -1 when the browser could not decode it.
int trelline_web_sound_state(int sound);
// Plays a decoded sound at `volume` (0..1); false when it is not decoded (yet).
bool trelline_web_sound_play(int sound, float volume);
void trelline_web_sound_release(int sound);

// --- input
// ---------------------------------------------------------------------------------------- The
// oldest input the page has queued, or false when there is none. `kind` is a WebInputKind, `id` the
// pointer (touches) or key code (keys), x and y are device pixels of the buffer.
bool trelline_web_next_input(int* kind, int* id, float* x, float* y);

// --- the page
// ------------------------------------------------------------------------------------- The value
// of a query parameter of the page's address, as a new malloc'd UTF-8 text the caller frees, or
// null when the address has no such parameter.
char* trelline_web_page_parameter(const char* name);
// The browser's preferred language ("es-ES"), malloc'd like the above.
char* trelline_web_page_language();
// The host name of the page's address ("example.org", "127.0.0.1"), malloc'd like the above.
char* trelline_web_page_host();
// The page's state for the person and for tests: 1 the first frame is shown (the loading notice
// goes), 2 the game has ended, -1 it could not start (`message` tells why).
void trelline_web_page_status(int status, const char* message);
// Counts a frame shown on the canvas (read by tests through the page).
void trelline_web_frame_shown();
}

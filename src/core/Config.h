#pragma once
// Tuning values and sound-effect file names.
//
// The file names are arrays with one definition in the library, so a caller can tell the constants
// apart by address even where two of them hold the same text (the sound player gives the chalk
// click its own volume by identity, and the win-screen names repeat the lose-screen files).
namespace core::Config {

extern const char EFX_BTN_CLICK[];
extern const char EFX_DRAW_X[];
extern const char EFX_DRAW_O[];
extern const char EFX_LOSE_SCREEN[];
extern const char EFX_WIN_SCREEN[];  // the lose file; used only to preload
extern const char EFX_WIN_LINE[];
extern const char EFX_NEON_BTN_CLICK[];
extern const char EFX_NEON_DRAW_X[];
extern const char EFX_NEON_DRAW_O[];
extern const char EFX_NEON_LOSE_SCREEN[];
extern const char EFX_NEON_WIN_SCREEN[];  // the neon lose file; used only to preload
extern const char EFX_NEON_WIN_LINE[];

// Seconds.
inline constexpr float AI_PLAY_DELAY = 0.5f;            // pause before the computer moves
inline constexpr float WIN_SCREEN_DELAY = 1.0f;         // end of a game to its overlay
inline constexpr float WIN_SCREEN_REMOVE_DELAY = 3.0f;  // how long the overlay stays
inline constexpr float PVP_MENU_FADE_TIME = 0.5f;

extern const char SOUND_ON[];
extern const char SOUND_OFF[];

// Design points.
inline constexpr float LARGE_BUTTON_HEIGHT = 70.0f;
inline constexpr float LARGE_BUTTON_WIDTH = 140.0f;
inline constexpr float SMALL_BUTTON_HEIGHT = 70.0f;
inline constexpr float SMALL_BUTTON_WIDTH = 90.0f;

}  // namespace core::Config

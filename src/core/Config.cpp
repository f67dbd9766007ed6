/*
 * Supplies the texts for the arrays: six chalk_ names, six neon_ names in the same order, two
 * switch labels. The include must stay: without the header's extern declarations these
 * namespace-scope const arrays would get internal linkage.
 */
#include "core/Config.h"

namespace core::Config {

const char EFX_BTN_CLICK[] = "chalk_Click.mp3";
const char EFX_DRAW_X[] = "chalk_X.mp3";
const char EFX_DRAW_O[] = "chalk_O.mp3";
const char EFX_LOSE_SCREEN[] = "chalk_Lose.mp3";
const char EFX_WIN_SCREEN[] = "chalk_Lose.mp3";
const char EFX_WIN_LINE[] = "chalk_WinLine.mp3";
const char EFX_NEON_BTN_CLICK[] = "neon_Click.mp3";
const char EFX_NEON_DRAW_X[] = "neon_X.mp3";
const char EFX_NEON_DRAW_O[] = "neon_O.mp3";
const char EFX_NEON_LOSE_SCREEN[] = "neon_Lose.mp3";
const char EFX_NEON_WIN_SCREEN[] = "neon_Lose.mp3";
const char EFX_NEON_WIN_LINE[] = "neon_WinLine.mp3";

const char SOUND_ON[] = "Sound On";
const char SOUND_OFF[] = "Sound Off";

}  // namespace core::Config

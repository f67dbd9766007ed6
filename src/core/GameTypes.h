#pragma once
// The enumerations shared by the game core, the screens and the online logic. Screens and the sound
// player compare their plain numbers, so they stay unscoped with a fixed 32-bit type.
#include <cstdint>

namespace core {

// Who the local player faces on the game screen. Starts as SINGLE_PLAYER; never stored.
enum GAME_MODE : std::int32_t {
    SINGLE_PLAYER = 0,  // against the computer
    TWO_PLAYER = 1,     // two people on one device
    ONLINE = 2,         // against a remote opponent
};

// The computer's difficulty. EASY at every start.
enum AI_MODE : std::int32_t {
    EASY = 0,
    MEDIUM = 1,
    HARD = 2,
};

// The visual theme of sheets, pictures, fonts and sounds. CHALK at every start; never stored.
enum THEME_TYPE : std::int32_t {
    CHALK = 0,
    NEON = 1,
};

}  // namespace core

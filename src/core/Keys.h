#pragma once
// Keys of the stored settings; each key's text is its constant's name.
namespace core::Keys {

inline constexpr char KEY_SFX[] = "KEY_SFX";                          // bool
inline constexpr char KEY_AI_MODE[] = "KEY_AI_MODE";                  // integer, written only
inline constexpr char KEY_PLAYER_ONE_NAME[] = "KEY_PLAYER_ONE_NAME";  // text
inline constexpr char KEY_PLAYER_TWO_NAME[] = "KEY_PLAYER_TWO_NAME";  // text
inline constexpr char KEY_FIRST_MOVE[] = "KEY_FIRST_MOVE";            // text

// Sentinels for "no value"; nothing reads them today.
inline constexpr int INVALID_VALUE_INT = -1;
inline constexpr bool INVALID_VALUE_BOOL = false;
inline constexpr char INVALID_VALUE_STRING[] = "$$$";

}  // namespace core::Keys

#pragma once
// Names of the game's scenes; each text is its constant's name. Nothing looks scenes up by them
// yet.
namespace core::SceneNames {

inline constexpr char SCENE_NONE[] = "SCENE_NONE";
inline constexpr char SCENE_MAIN_MENU[] = "SCENE_MAIN_MENU";
inline constexpr char SCENE_ONE_PLAYER_MENU[] = "SCENE_ONE_PLAYER_MENU";
inline constexpr char SCENE_TWO_PLAYER_MENU[] = "SCENE_TWO_PLAYER_MENU";
inline constexpr char SCENE_GAMEPLAY[] = "SCENE_GAMEPLAY";
inline constexpr char SCENE_OPTIONS[] = "SCENE_OPTIONS";

}  // namespace core::SceneNames

#pragma once
// Names of the custom events the game posts through the engine's dispatcher. Each text equals its
// constant's name. Only EVENT_CELL_UPDATE and EVENT_TRIIGER_WIN_POPUP (a std::string* holding a
// decimal number) and EVENT_ON_JOINED_ROOM (an int*, the players in the room) carry user data,
// which lives only while the synchronous dispatch runs: listeners copy what they need.
namespace core::Events {

inline constexpr const char* EVENT_CELL_UPDATE = "EVENT_CELL_UPDATE";
inline constexpr const char* EVENT_CREATE_ONLINE_GAME = "EVENT_CREATE_ONLINE_GAME";
inline constexpr const char* EVENT_ONLINE_OPPONENT_DISCONNECTED =
    "EVENT_ONLINE_OPPONENT_DISCONNECTED";
inline constexpr const char* EVENT_ONLINE_PLAYER_DISCONNECTED = "EVENT_ONLINE_PLAYER_DISCONNECTED";
inline constexpr const char* EVENT_REMOVE_LOADING_IMAGE = "EVENT_REMOVE_LOADING_IMAGE";
inline constexpr const char* EVENT_UPDATE_ONLINE_OPPONENT_GAME =
    "EVENT_UPDATE_ONLINE_OPPONENT_GAME";
inline constexpr const char* EVENT_UPDATE_AI_MODE = "EVENT_UPDATE_AI_MODE";
inline constexpr const char* EVENT_RESET_BOARD = "EVENT_RESET_BOARD";
inline constexpr const char* EVENT_TRIIGER_WIN_POPUP = "EVENT_TRIIGER_WIN_POPUP";
inline constexpr const char* EVENT_ON_PLAYER_TURN_CHANGE = "EVENT_ON_PLAYER_TURN_CHANGE";
inline constexpr const char* EVENT_REMOVE_WIN_POPUP = "EVENT_REMOVE_WIN_POPUP";
inline constexpr const char* EVENT_DECLINE_EXIT_POPUP = "EVENT_DECLINE_EXIT_POPUP";
inline constexpr const char* EVENT_ACCEPT_EXIT_POPUP = "EVENT_ACCEPT_EXIT_POPUP";
inline constexpr const char* EVENT_DECLINE_MP_EXIT_POPUP = "EVENT_DECLINE_MP_EXIT_POPUP";
inline constexpr const char* EVENT_ACCEPT_MP_EXIT_POPUP = "EVENT_ACCEPT_MP_EXIT_POPUP";
inline constexpr const char* EVENT_CALL_AI_UPDATE_WITH_DELAY = "EVENT_CALL_AI_UPDATE_WITH_DELAY";
inline constexpr const char* EVENT_REMOVE_PAUSE_MENU = "EVENT_REMOVE_PAUSE_MENU";
inline constexpr const char* EVENT_ON_JOINED_ROOM = "EVENT_ON_JOINED_ROOM";
inline constexpr const char* EVENT_ON_DISCONNECTED = "EVENT_ON_DISCONNECTED";
inline constexpr const char* EVENT_ON_CONNECTED = "EVENT_ON_CONNECTED";
inline constexpr const char* EVENT_ROOM_LEFT = "EVENT_ROOM_LEFT";
inline constexpr const char* APP_ENTER_BACKGROUND = "APP_ENTER_BACKGROUND";
inline constexpr const char* EVENT_OPPONENT_SEARCH_CANCEL = "EVENT_OPPONENT_SEARCH_CANCEL";
inline constexpr const char* EVENT_START_GAME_WITH_BOT = "EVENT_START_GAME_WITH_BOT";

}  // namespace core::Events

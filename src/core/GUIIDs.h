/*
 * Declares, without defining, the strings that name pictures, sheets, fonts and layout nodes, so
 * changing a text means rebuilding its definition and not each file that includes this header.
 * Being std::string objects, they compare by content and can be joined with +. Each name in use
 * needs exactly one definition in the program; a declaration alone compiles but fails at link
 * time.
 */
#pragma once
// Names of pictures, sprite sheets, fonts and layout nodes. Themed sheet and picture files are a
// theme prefix (THEME_CHALK or THEME_NEON) followed by the base name; frames inside a sheet carry
// none. The texts are built during static initialisation, before any game code runs.
#include <string>

namespace gui::GUIIDs {

// Declared extern because a const object at namespace scope is otherwise private to each source
// file. A static initialiser in another source file must not read these: the order of dynamic
// initialisation between source files is not fixed, so it could meet a string that is not yet
// constructed.
extern const std::string TXT_PLEASE_WAIT;
extern const std::string BTN_VOLUME_EFFECT_ON;
extern const std::string NODE_GAME_OVER;
extern const std::string BTN_OFFLINE;
extern const std::string BTN_ONLINE;
extern const std::string BTN_AI_MODE_EASY;
extern const std::string BTN_AI_MODE_MEDIUM;
extern const std::string BTN_AI_MODE_HARD;
extern const std::string IMG_MAINMENU_BKG;
extern const std::string IMG_CREDITS;
extern const std::string GAME_MODE_SINGLE_PLAYER;
extern const std::string GAME_MODE_MULTI_PLAYER;
extern const std::string BTN_ACCEPT_GAMEEXIT_POPUP;
extern const std::string BTN_DECLINE_GAMEEXIT_POPUP;
extern const std::string BTN_WINSCREEN_CLOSE;
extern const std::string BTN_WINSCREEN_NEWGAME;
extern const std::string IMG_WINNER;
extern const std::string LBL_WINNER_NAME;
extern const std::string IMG_ICON_O;
extern const std::string IMG_ICON_X;
extern const std::string IMG_ICON_XO;
extern const std::string IMG_PVP_MODE_NORMAL;
extern const std::string LBL_PLAYER_ONE_WINS;
extern const std::string LBL_PLAYER_TWO_WINS;
extern const std::string LBL_PLAYER_TIES;
extern const std::string LBL_PLAYERS_POPUP_TEXT;
extern const std::string LBL_X_PLAYER;
extern const std::string LBL_O_PLAYER;
extern const std::string IMG_DIFFICULTY_NORMAL;
extern const std::string IMG_OPP_DC_BG;
extern const std::string IMG_PLAYER_DC_BG;
extern const std::string IMG_BOARD;
extern const std::string IMG_POP_UP_TINT;
extern const std::string IMG_LOADING_CIRCLE;
extern const std::string IMG_ONLINE_POP_UP_BG;
extern const std::string IMG_GAME_EXIT_FRAME;
extern const std::string IMG_STAT_FIELD;
extern const std::string IMG_DIFF_FRAME;
extern const std::string IMG_PVP_FRAME;
extern const std::string WIN_STRIKE_LOG;
extern const std::string GAME_PLAY_PLIST;
extern const std::string MAIN_MENU_PLIST;
extern const std::string GAME_MENU_PLIST;
extern const std::string PAUSE_MENU_PLIST;
extern const std::string GAME_AD_BOARD;
extern const std::string GAME_BG_WOOD;
// The left operand when a themed file name is joined: prefix + base name yields a new temporary
// std::string, so store the result before keeping a pointer from its c_str(). A frame looked up
// inside a sheet must be asked for without the prefix, or the name will not match.
extern const std::string THEME_CHALK;
extern const std::string THEME_NEON;
extern const std::string IMG_PAUSE;
extern const std::string IMG_THEME;
extern const std::string IMG_TRANSPARENT_LARGE_BUTTON;
extern const std::string IMG_TRANSPARENT_SMALL_BUTTON;
extern const std::string IMG_ARROW;
extern const std::string IMG_PLAYERS_BTN;
extern const std::string IMG_TURN_INDICATOR;
extern const std::string IMG_ONLINE_OPTIONS;
extern const std::string IMG_RESET_BUTTON;
extern const std::string IMG_RESUME_BUTTON;
extern const std::string IMG_MAINMENU_BUTTON;
extern const std::string IMG_VOLUME_BUTTON;
extern const std::string IMG_VOLUME_OFF_BUTTON;
extern const std::string IMG_FEEDBACK_BUTTON;
extern const std::string IMG_PAUSEMENU_CIRCLE;
extern const std::string IMG_MENU_BUTTON;
extern const std::string NAME_RESET_BUTTON;
extern const std::string NAME_FEEDBACK_BUTTON;
extern const std::string NAME_MAINMENU_BUTTON;
extern const std::string NAME_RESUME_BUTTON;
extern const std::string NAME_VOLUME_BUTTON;
extern const std::string FONT_CHALK;
extern const std::string FONT_NEON;
extern const std::string FONT_GOTHIC;

}  // namespace gui::GUIIDs

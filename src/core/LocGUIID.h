#pragma once
// Identifiers of localized texts: the keys of the language tables, and the names of the text
// widgets that show them. Built during static initialisation, before any game code runs.
#include <string>

namespace gui::LocGUIID {

extern const std::string BTN_FLASH;
extern const std::string LBL_PARENT;
extern const std::string LBL_YES;
extern const std::string LBL_NO;
extern const std::string LBL_GAME_EXIT_MESSAGE;
extern const std::string LBL_MP_EXIT_MESSAGE;
extern const std::string LBL_EASY;
extern const std::string LBL_MEDIUM;
extern const std::string LBL_HARD;
extern const std::string LBL_QUICK_GAME;
extern const std::string LBL_SHOW_INVITES;
extern const std::string LBL_INVITE_FRIENDS;
extern const std::string LBL_BACK;
extern const std::string LBL_PLAY;
extern const std::string LBL_RESET;
extern const std::string LBL_OFFLINE;
extern const std::string LBL_ONLINE;
extern const std::string LBL_MENU;
extern const std::string LBL_NEWGAME;
extern const std::string SHARE_MESSAGE;
extern const std::string SHARE_TITLE;
extern const std::string SHARE_EMAILSUBJECT;
extern const std::string LBL_RATE_US;
extern const std::string LBL_FEEDBACK;
extern const std::string LBL_MORE_GAMES;
extern const std::string LBL_CREDITS;

}  // namespace gui::LocGUIID

/*
 * Defines the identifiers declared in the header once, so that users share one string object per
 * key. Nodes and texts are found by comparing these strings, so a changed spelling still builds
 * and only shows up as a failed lookup at run time.
 */
#include "core/LocGUIID.h"

namespace gui::LocGUIID {

const std::string BTN_FLASH = "txtBtnFlash";
// The node both GameExitPopUp and the game screen search for their captions; they are its
// children, not the root's.
const std::string LBL_PARENT = "lbl_parent";
const std::string LBL_YES = "lblYes";
const std::string LBL_NO = "lblNo";
// Text and constant name differ here, so search the layouts for the text.
const std::string LBL_GAME_EXIT_MESSAGE = "lblInfo";
const std::string LBL_MP_EXIT_MESSAGE = "lblMpExitInfo";
const std::string LBL_EASY = "lblEasy";
const std::string LBL_MEDIUM = "lblMedium";
const std::string LBL_HARD = "lblHard";
const std::string LBL_QUICK_GAME = "lblQuickGame";
const std::string LBL_SHOW_INVITES = "lblShowInvites";
const std::string LBL_INVITE_FRIENDS = "lblInviteFriends";
const std::string LBL_BACK = "lblBack";
const std::string LBL_PLAY = "lblPlay";
const std::string LBL_RESET = "lblReset";
const std::string LBL_OFFLINE = "lblOffline";
const std::string LBL_ONLINE = "lblOnline";
const std::string LBL_MENU = "lblMenu";
const std::string LBL_NEWGAME = "lblNewGame";
const std::string SHARE_MESSAGE = "shareMessage";
const std::string SHARE_TITLE = "shareTitle";
const std::string SHARE_EMAILSUBJECT = "shareEmailSubject";
const std::string LBL_RATE_US = "lblRateUs";
const std::string LBL_FEEDBACK = "lblFeedBack";
const std::string LBL_MORE_GAMES = "lblMoreGames";
const std::string LBL_CREDITS = "lblCredits";

}  // namespace gui::LocGUIID

#pragma once
// Every resource name the game uses, as the game writes it: themed sheets with the frames taken
// from them, picture files, layouts with the nodes the screens look up, fonts, sounds and text ids.
#include <ostream>
#include <string>
#include <vector>

namespace resource_catalogue {

inline const std::vector<std::string> kThemes{"chalk_", "neon_"};

struct Sheet {
    std::string name;  // without the theme prefix
    std::vector<std::string> frames;
};

inline std::vector<std::string> gamePlayFrames() {
    std::vector<std::string> frames{"Notification_bg.png",
                                    "Bench.png",
                                    "ScoreBoard.png",
                                    "Game_Board.png",
                                    "pause_button.png",
                                    "ai_Frame.png",
                                    "pvp_Frame.png",
                                    "arrow.png",
                                    "Small_Button.png",
                                    "Large_Button.png",
                                    "Loading_icon.png",
                                    "Selected_box.png",
                                    "line.png"};
    for (int step = 1; step <= 4; ++step) {
        frames.push_back("iconX_" + std::to_string(step) + ".png");
        frames.push_back("iconO_" + std::to_string(step) + ".png");
    }
    return frames;
}

// Themed sheets; the frames listed for a sheet must be in that sheet.
inline const std::vector<Sheet> kSheets{
    {"GamePlay.plist", gamePlayFrames()},
    {"PauseMenu.plist",
     {"play_button.png", "reset_button.png", "home_button.png", "sound_button_on.png",
      "sound_button_off_stick.png", "Circle.png"}},
    {"MainMenu.plist", {}},
    {"MainMenuScene.plist", {}},
    {"MainMenuScene_gray.plist", {}},
};

// The main menu loads its three sheets together; its frames may sit in any of them.
inline const std::vector<std::string> kMainMenuSheets{"MainMenu.plist", "MainMenuScene.plist",
                                                      "MainMenuScene_gray.plist"};
inline const std::vector<std::string> kMainMenuFrames{
    "Title.png",           "Large_Button.png", "singlePlayerButton.png",
    "twoPlayerButton.png", "onlineButton.png", "onlineButton_gray.png"};

inline const std::vector<std::string> kThemedPictures{"background.jpg", "opponent_dc_bg.png",
                                                      "player_dc_bg.png", "Exit_Frame.png"};
inline const std::vector<std::string> kPictures{"Tint.png", "chalk_bkgSearchingOpp.png",
                                                "sprPlayerPhoto.png", "oppPlayerImg.png"};

inline const std::vector<std::string> kFonts{"CoveredByYourGrace.ttf", "Neuron W03 Demibold.ttf",
                                             "GOTHIC.ttf", "comicbd.ttf"};

inline const std::vector<std::string> kSounds{
    "chalk_Click.mp3", "chalk_X.mp3", "chalk_O.mp3", "chalk_Lose.mp3", "chalk_WinLine.mp3",
    "neon_Click.mp3",  "neon_X.mp3",  "neon_O.mp3",  "neon_Lose.mp3",  "neon_WinLine.mp3"};

inline const std::vector<std::string> kTextTables{"english.plist", "spanish.plist"};
inline const std::vector<std::string> kTextIds{
    "txtBtnFlash",    "lbl_parent",        "lblYes",    "lblNo",       "lblInfo",
    "lblMpExitInfo",  "lblEasy",           "lblMedium", "lblHard",     "lblQuickGame",
    "lblShowInvites", "lblInviteFriends",  "lblBack",   "lblPlay",     "lblReset",
    "lblOffline",     "lblOnline",         "lblMenu",   "lblNewGame",  "shareMessage",
    "shareTitle",     "shareEmailSubject", "lblRateUs", "lblFeedBack", "lblMoreGames",
    "lblCredits"};

// A node a screen looks up in its layout: by name under `parent` ("" = a direct child of the root).
struct LayoutNode {
    std::string name;
    std::string type;  // "" = any type (placeholders are used only for their position)
    std::string parent;
};

struct Layout {
    std::string base;         // file base name; the file is base + ".layout.json"
    std::string customClass;  // the root's class, made by the reader customClass + "Reader"
    std::vector<LayoutNode> nodes;
};

// Test names and failure messages show a layout by its base name.
inline void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.base;
}

inline Layout gameSceneLayout() {
    Layout layout{"GameScene", "GameScene", {}};
    for (const char* name : {"backGround", "wood", "scoreBoard", "x", "o", "pause", "arrow",
                             "easyBtn", "mediumBtn", "hardBtn", "offlineBtn"}) {
        layout.nodes.push_back({name, "", ""});
    }
    for (const char* name :
         {"lbl_P1_W", "lbl_P2_W", "lblDraw", "lblX", "lblO", "lblPlayersPopUp"}) {
        layout.nodes.push_back({name, "Text", ""});
    }
    layout.nodes.push_back({"lbl_parent", "", ""});
    for (const char* name : {"lblEasy", "lblMedium", "lblHard", "lblOffline", "lblOnline",
                             "lblQuickGame", "lblShowInvites", "lblInviteFriends"}) {
        layout.nodes.push_back({name, "Text", "lbl_parent"});
    }
    return layout;
}

inline Layout exitLayout(const std::string& base, const std::string& messageId) {
    return {base,
            base,
            {{"bkg_Tint", "", ""},
             {"bkgPopUp", "", ""},
             {"lbl_parent", "", ""},
             {"lblYes", "Text", "lbl_parent"},
             {"lblNo", "Text", "lbl_parent"},
             {messageId, "Text", "lbl_parent"},
             {"btn_yes", "Button", ""},
             {"btn_no", "Button", ""}}};
}

inline const std::vector<Layout> kLayouts{
    gameSceneLayout(),
    exitLayout("GameExitPopUp", "lblInfo"),
    exitLayout("MultiplayerExitPopUp", "lblMpExitInfo"),
    {"PauseMenu",
     "PauseMenu",
     {{"tint", "", ""},
      {"center", "", ""},
      {"reset", "", ""},
      {"menu", "", ""},
      {"feedback", "", ""}}},
};

// The click-callback name the screens answer.
inline const std::string kClickCallback = "onClick";

// The fonts that write the localized captions: the chalk and the neon theme's.
inline const std::vector<std::string> kCaptionFonts{"CoveredByYourGrace.ttf",
                                                    "Neuron W03 Demibold.ttf"};

// Fixed texts the screens write (not from the text tables), with the font each is written in.
struct FixedTexts {
    std::string font;
    std::vector<std::string> texts;
};

inline const std::vector<FixedTexts> kFixedTexts{
    // Counters and names on the scoreboard (either theme's font), the waiting text, the main
    // menu's button titles and its line of connection states.
    {"CoveredByYourGrace.ttf",
     {"0123456789", "You", "Opponent", "Loading . . .", "1 Player", "2 Player", "Online Mode",
      "Welcome!", "connecting to server", "connected successfully!", "joining lobby",
      "joined the lobby! waiting for other player", "leaving the lobby", "left the lobby!",
      "oops! can't contact server", "disconnected! trying to reconnect.."}},
    {"Neuron W03 Demibold.ttf", {"0123456789", "You", "Opponent"}},
    // The mode-change notice and the opponent search pop-up.
    {"GOTHIC.ttf",
     {"Online game joined. ENJOY!!", "You", "Opponent", "Searching for a player...",
      "00:0123456789"}},
    // The end-of-game label.
    {"comicbd.ttf", {"WINS!", "DRAW"}},
};

// Letters of the Spanish texts every font must draw.
inline const std::vector<char32_t> kSpanishLetters{U'á', U'é', U'í', U'ó', U'ú', U'ñ', U'Á', U'É',
                                                   U'Í', U'Ó', U'Ú', U'Ñ', U'ü', U'¿', U'¡'};

}  // namespace resource_catalogue

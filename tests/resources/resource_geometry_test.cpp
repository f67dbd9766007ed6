// The pictures fit where the screens put them: the board covers its touch area, full-screen
// pictures cover the 480 x 800 design area from each place they are drawn, the win line crosses
// three cells from each of its start positions, pieces fit their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "resource_catalogue.h"
#include "resource_files.h"

namespace {

namespace cat = resource_catalogue;
namespace files = resource_files;

constexpr double kDesignWidth = 480.0;
constexpr double kDesignHeight = 800.0;
// The board's touch area the game screen tests touches against.
constexpr double kBoardLeft = 35.0;
constexpr double kBoardRight = 440.0;
constexpr double kBoardBottom = 195.0;
constexpr double kBoardTop = 600.0;
constexpr double kCell = 135.0;

files::Rect frameOf(const std::string& sheetName, const std::string& frame) {
    std::string error;
    const auto sheet = files::readSheet(sheetName, error);
    if (!sheet) throw std::runtime_error(error);
    const auto it = sheet->frames.find(frame);
    if (it == sheet->frames.end()) throw std::runtime_error(sheetName + " lacks " + frame);
    return it->second;
}

files::Point placeholder(const std::string& layout, const std::string& path) {
    const auto json = files::readLayout(layout);
    if (json.is_discarded()) throw std::runtime_error(layout + " unreadable");
    const auto point = files::rootPosition(json, path);
    if (!point) throw std::runtime_error(layout + " lacks " + path);
    return *point;
}

// True when a picture of the size, centred on `centre`, covers [left, right] x [bottom, top].
::testing::AssertionResult covers(double width, double height, files::Point centre, double left,
                                  double right, double bottom, double top) {
    const double l = centre.x - width / 2;
    const double r = centre.x + width / 2;
    const double b = centre.y - height / 2;
    const double t = centre.y + height / 2;
    if (l <= left && r >= right && b <= bottom && t >= top) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "picture spans x " << l << ".." << r << ", y " << b << ".." << t;
}

class Theme : public ::testing::TestWithParam<std::string> {};

TEST_P(Theme, BoardPictureCoversTheTouchArea) {
    const files::Rect board = frameOf(GetParam() + "GamePlay.plist", "Game_Board.png");
    EXPECT_TRUE(covers(board.width, board.height, placeholder("GameScene", "backGround"),
                       kBoardLeft, kBoardRight, kBoardBottom, kBoardTop));
}

TEST_P(Theme, BoardPictureIsCentredOnTheCells) {
    // The grid is drawn symmetrically in the picture, so its lines meet the cell borders only when
    // the picture's centre is the touch area's centre.
    const files::Point centre = placeholder("GameScene", "backGround");
    EXPECT_NEAR(centre.x, (kBoardLeft + kBoardRight) / 2, 1.0);
    EXPECT_NEAR(centre.y, (kBoardBottom + kBoardTop) / 2, 1.0);
}

TEST_P(Theme, PiecesFitInACell) {
    for (const char* icon : {"iconX", "iconO"}) {
        for (int step = 1; step <= 4; ++step) {
            const std::string frame = std::string(icon) + "_" + std::to_string(step) + ".png";
            const files::Rect r = frameOf(GetParam() + "GamePlay.plist", frame);
            EXPECT_LE(r.width, kCell) << frame;
            EXPECT_LE(r.height, kCell) << frame;
        }
    }
}

// Where each full-screen picture is centred: the main menu's background on the screen's centre, the
// game's background, tint and disconnect overlay on "backGround", the pause menu's background on
// "tint", the win overlay's tint on the centre, the pop-ups' tint on "bkg_Tint".
struct Placement {
    std::string name;
    std::string picture;  // "{theme}" is replaced by the theme prefix
    std::string layout;   // empty: the screen's centre
    std::string node;
};

const std::vector<Placement> kFullScreen{
    {"MenuBackground", "{theme}background.jpg", "", ""},
    {"GameBackground", "{theme}background.jpg", "GameScene", "backGround"},
    {"PauseBackground", "{theme}background.jpg", "PauseMenu", "tint"},
    {"WinTint", "Tint.png", "", ""},
    {"LoadingTint", "Tint.png", "GameScene", "backGround"},
    {"GameExitTint", "Tint.png", "GameExitPopUp", "bkg_Tint"},
    {"MultiplayerExitTint", "Tint.png", "MultiplayerExitPopUp", "bkg_Tint"},
};

TEST_P(Theme, FullScreenPicturesCoverTheScreenFromWherePlaced) {
    for (const Placement& placement : kFullScreen) {
        std::string picture = placement.picture;
        if (const auto at = picture.find("{theme}"); at != std::string::npos) {
            picture.replace(at, 7, GetParam());
        }
        const auto size = files::pictureSize(picture);
        ASSERT_TRUE(size) << picture;
        const files::Point centre = placement.layout.empty()
                                        ? files::Point{kDesignWidth / 2, kDesignHeight / 2}
                                        : placeholder(placement.layout, placement.node);
        EXPECT_TRUE(covers(size->width, size->height, centre, 0, kDesignWidth, 0, kDesignHeight))
            << placement.name << " (" << picture << ")";
    }
}

// ---- layouts' elements on the pictures behind them -----------------------------------------

// The record at "parent/name" (or "name") under the layout's root, or null.
const nlohmann::json* layoutRecord(const nlohmann::json& layout, const std::string& path) {
    const nlohmann::json* node = &layout.at("root");
    std::string rest = path;
    while (node != nullptr && !rest.empty()) {
        const auto slash = rest.find('/');
        node = files::child(*node, rest.substr(0, slash));
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return node;
}

// A box in design points.
struct Box {
    double left, right, bottom, top;
    [[nodiscard]] bool inside(const Box& outer) const {
        return left >= outer.left && right <= outer.right && bottom >= outer.bottom &&
               top <= outer.top;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "x " << b.left << ".." << b.right << ", y " << b.bottom << ".." << b.top;
}

Box centredBox(files::Point centre, double width, double height) {
    return {centre.x - width / 2, centre.x + width / 2, centre.y - height / 2,
            centre.y + height / 2};
}

// The font a theme writes its localized captions and scoreboard texts in.
std::string themeFont(const std::string& theme) {
    return theme == "neon_" ? "Neuron W03 Demibold.ttf" : "CoveredByYourGrace.ttf";
}

int fontSizeOf(const std::string& layout, const std::string& path) {
    const nlohmann::json json = files::readLayout(layout);
    const nlohmann::json* record = layoutRecord(json, path);
    if (record == nullptr) throw std::runtime_error(layout + " lacks " + path);
    return record->value("fontSize", 0);
}

// A localized caption and what it is written on: a frame of the game sheet, a themed picture, or
// the touch area of a layout button; `margin` points stay clear on each side.
struct CaptionPlate {
    std::string layout;
    std::string caption;  // path of the text widget under the root
    enum class Kind { Frame, ThemedPicture, Button } kind;
    std::string plate;
    double margin;
};

const std::vector<CaptionPlate> kCaptionPlates{
    {"GameScene", "lbl_parent/lblEasy", CaptionPlate::Kind::Frame, "Small_Button.png", 14},
    {"GameScene", "lbl_parent/lblMedium", CaptionPlate::Kind::Frame, "Small_Button.png", 14},
    {"GameScene", "lbl_parent/lblHard", CaptionPlate::Kind::Frame, "Small_Button.png", 14},
    {"GameScene", "lbl_parent/lblOffline", CaptionPlate::Kind::Frame, "Large_Button.png", 14},
    // The online caption sits in a slot of the two-player frame drawn as large as that button.
    {"GameScene", "lbl_parent/lblOnline", CaptionPlate::Kind::Frame, "Large_Button.png", 14},
    {"GameExitPopUp", "lbl_parent/lblYes", CaptionPlate::Kind::Button, "btn_yes", 14},
    {"GameExitPopUp", "lbl_parent/lblNo", CaptionPlate::Kind::Button, "btn_no", 14},
    {"GameExitPopUp", "lbl_parent/lblInfo", CaptionPlate::Kind::ThemedPicture, "Exit_Frame.png",
     20},
    {"MultiplayerExitPopUp", "lbl_parent/lblYes", CaptionPlate::Kind::Button, "btn_yes", 14},
    {"MultiplayerExitPopUp", "lbl_parent/lblNo", CaptionPlate::Kind::Button, "btn_no", 14},
    {"MultiplayerExitPopUp", "lbl_parent/lblMpExitInfo", CaptionPlate::Kind::ThemedPicture,
     "Exit_Frame.png", 20},
};

double plateWidth(const CaptionPlate& plate, const std::string& theme) {
    switch (plate.kind) {
        case CaptionPlate::Kind::Frame:
            return frameOf(theme + "GamePlay.plist", plate.plate).width;
        case CaptionPlate::Kind::ThemedPicture: {
            const auto size = files::pictureSize(theme + plate.plate);
            if (!size) throw std::runtime_error(theme + plate.plate + " unreadable");
            return size->width;
        }
        case CaptionPlate::Kind::Button: {
            const nlohmann::json layout = files::readLayout(plate.layout);
            const nlohmann::json* button = layoutRecord(layout, plate.plate);
            if (button == nullptr) throw std::runtime_error(plate.layout + " lacks " + plate.plate);
            return button->at("size").at(0).get<double>();
        }
    }
    return 0;
}

struct LanguageCase {
    std::string theme;
    std::string table;
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.theme << c.table; }
};

class ThemeAndLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ThemeAndLanguage, CaptionsFitWhatTheyAreWrittenOn) {
    const std::string font = themeFont(GetParam().theme);
    std::string error;
    const auto table = files::readStringTable(GetParam().table, error);
    ASSERT_TRUE(table) << error;
    for (const CaptionPlate& plate : kCaptionPlates) {
        const files::FontFace face(font, fontSizeOf(plate.layout, plate.caption));
        ASSERT_TRUE(face.isOpen()) << font;
        const std::string id = plate.caption.substr(plate.caption.rfind('/') + 1);
        const std::string& text = table->at(id);
        const double room = plateWidth(plate, GetParam().theme) - 2 * plate.margin;
        EXPECT_LE(face.width(text), room)
            << plate.layout << " " << id << " \"" << text << "\" in " << font;
    }
}

std::vector<LanguageCase> languageCases() {
    std::vector<LanguageCase> cases;
    for (const std::string& theme : cat::kThemes) {
        for (const std::string& table : cat::kTextTables) cases.push_back({theme, table});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Resources, ThemeAndLanguage, ::testing::ValuesIn(languageCases()),
                         [](const auto& tested) {
                             const std::string& table = tested.param.table;
                             return tested.param.theme + table.substr(0, table.find('.'));
                         });

TEST_P(Theme, ScoreboardTextsStayOnTheScoreboardApart) {
    // Names at the size the turn highlight gives them, counters with two digits.
    struct Label {
        const char* node;
        const char* text;
        int size;  // 0: the layout's
    };
    const std::vector<Label> labels{{"lblX", "You", 28},
                                    {"lblO", "Opponent", 28},
                                    {"lbl_P1_W", "88", 0},
                                    {"lblDraw", "88", 0},
                                    {"lbl_P2_W", "88", 0}};
    const files::Rect board = frameOf(GetParam() + "GamePlay.plist", "ScoreBoard.png");
    Box inner = centredBox(placeholder("GameScene", "scoreBoard"), board.width, board.height);
    inner.left += 20;
    inner.right -= 20;
    std::vector<Box> boxes;
    for (const Label& label : labels) {
        const int size = label.size != 0 ? label.size : fontSizeOf("GameScene", label.node);
        const files::FontFace face(themeFont(GetParam()), size);
        ASSERT_TRUE(face.isOpen());
        boxes.push_back(
            centredBox(placeholder("GameScene", label.node), face.width(label.text), size));
        EXPECT_TRUE(boxes.back().inside(inner)) << label.node << " spans " << boxes.back();
    }
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const bool apart = boxes[a].right <= boxes[b].left || boxes[b].right <= boxes[a].left ||
                               boxes[a].top <= boxes[b].bottom || boxes[b].top <= boxes[a].bottom;
            EXPECT_TRUE(apart) << labels[a].node << " overlaps " << labels[b].node;
        }
    }
}

// The frame of that name in any of the main menu's three sheets.
files::Rect menuFrame(const std::string& theme, const std::string& frame) {
    for (const std::string& sheet : cat::kMainMenuSheets) {
        std::string error;
        const auto found = files::readSheet(theme + sheet, error);
        if (found && found->frames.contains(frame)) return found->frames.at(frame);
    }
    throw std::runtime_error(theme + " main menu lacks " + frame);
}

TEST_P(Theme, MainMenuElementsStayOnScreenApart) {
    // The menu stacks its buttons from y = height / 1.8 down, each the next by a tenth of the
    // height plus its own height; neon moves each by its offset. The title hangs at height / 1.1
    // and the connection line (24 points) sits at a tenth of the height.
    const bool neon = GetParam() == "neon_";
    struct Button {
        const char* chalkFrame;
        files::Point neonShift;
    };
    const std::vector<Button> buttons{{"singlePlayerButton.png", {-50, -10}},
                                      {"twoPlayerButton.png", {-50, 10}},
                                      {"onlineButton.png", {-10, 0}}};
    const files::Rect title = menuFrame(GetParam(), "Title.png");
    std::vector<std::pair<std::string, Box>> boxes{
        {"title", centredBox({kDesignWidth / 2, kDesignHeight / 1.1}, title.width, title.height)},
        {"connection line", centredBox({kDesignWidth / 2, kDesignHeight * 0.1}, 0, 24)}};
    double y = kDesignHeight / 1.8;
    for (const Button& button : buttons) {
        const files::Rect r = menuFrame(GetParam(), neon ? "Large_Button.png" : button.chalkFrame);
        const files::Point at{kDesignWidth / 2 + (neon ? button.neonShift.x : 0),
                              y + (neon ? button.neonShift.y : 0)};
        boxes.emplace_back(button.chalkFrame, centredBox(at, r.width, r.height));
        y -= kDesignHeight * 0.1 + r.height;
    }
    const Box screen{0, kDesignWidth, 0, kDesignHeight};
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        EXPECT_TRUE(boxes[a].second.inside(screen))
            << boxes[a].first << " spans " << boxes[a].second;
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const Box& p = boxes[a].second;
            const Box& q = boxes[b].second;
            EXPECT_TRUE(p.top <= q.bottom || q.top <= p.bottom)
                << boxes[a].first << " overlaps " << boxes[b].first;
        }
    }
}

TEST_P(Theme, ModeChangeNoticeFitsItsBackdrop) {
    // The notice's backdrop is drawn at (240, 400); its text is set to the gothic font at 24.
    const files::Rect backdrop = frameOf(GetParam() + "GamePlay.plist", "Notification_bg.png");
    Box inner = centredBox({240, 400}, backdrop.width, backdrop.height);
    inner.left += 20;
    inner.right -= 20;
    const files::FontFace face("GOTHIC.ttf", 24);
    ASSERT_TRUE(face.isOpen());
    const Box text = centredBox(placeholder("GameScene", "lblPlayersPopUp"),
                                face.width("Online game joined. ENJOY!!"), 24);
    EXPECT_TRUE(text.inside(inner)) << "the notice spans " << text;
}

TEST_P(Theme, RaisedTopMenuLeavesTheScreen) {
    // Up, the frame and every button and caption rest at the scoreboard's y plus 200.
    const double raisedY = placeholder("GameScene", "scoreBoard").y + 200;
    const std::vector<std::pair<std::string, std::string>> parts{
        {"ai_Frame.png", "scoreBoard"},  {"pvp_Frame.png", "scoreBoard"},
        {"Small_Button.png", "easyBtn"}, {"Small_Button.png", "mediumBtn"},
        {"Small_Button.png", "hardBtn"}, {"Large_Button.png", "offlineBtn"}};
    for (const auto& [frame, node] : parts) {
        const files::Rect r = frameOf(GetParam() + "GamePlay.plist", frame);
        EXPECT_GE(raisedY - r.height / 2.0, kDesignHeight) << frame << " on " << node;
    }
    for (const char* caption : {"lblEasy", "lblMedium", "lblHard", "lblOffline", "lblOnline"}) {
        const double size = fontSizeOf("GameScene", std::string("lbl_parent/") + caption);
        EXPECT_GE(raisedY - size, kDesignHeight) << caption;
    }
}

TEST_P(Theme, ExitPopUpButtonsAndTextsLieOnTheFrame) {
    const auto frameSize = files::pictureSize(GetParam() + "Exit_Frame.png");
    ASSERT_TRUE(frameSize);
    for (const std::string layoutName : {"GameExitPopUp", "MultiplayerExitPopUp"}) {
        const nlohmann::json layout = files::readLayout(layoutName);
        const Box frame =
            centredBox(placeholder(layoutName, "bkgPopUp"), frameSize->width, frameSize->height);
        for (const char* button : {"btn_yes", "btn_no"}) {
            const nlohmann::json* record = layoutRecord(layout, button);
            ASSERT_NE(record, nullptr) << button;
            const Box box =
                centredBox(placeholder(layoutName, button), record->at("size").at(0).get<double>(),
                           record->at("size").at(1).get<double>());
            EXPECT_TRUE(box.inside(frame)) << layoutName << " " << button << " spans " << box;
        }
        // In the neon theme the quit dialog moves its message up by 10 and its answers down by 10.
        const bool shifted = GetParam() == "neon_" && layoutName == "GameExitPopUp";
        const std::string message = layoutName == "GameExitPopUp" ? "lblInfo" : "lblMpExitInfo";
        for (const std::string& text : {message, std::string("lblYes"), std::string("lblNo")}) {
            const std::string path = "lbl_parent/" + text;
            const double size = fontSizeOf(layoutName, path);
            files::Point at = placeholder(layoutName, path);
            if (shifted) at.y += text == message ? 10 : -10;
            const Box box = centredBox(at, 0, size);
            EXPECT_TRUE(box.inside(frame)) << layoutName << " " << text << " spans " << box;
        }
    }
}

TEST_P(Theme, PauseButtonsLandInsideTheCircle) {
    const std::string sheet = GetParam() + "PauseMenu.plist";
    const bool neon = GetParam() == "neon_";
    const files::Point circleAt = placeholder("PauseMenu", "tint");
    const double circleRadius = frameOf(sheet, "Circle.png").width / 2.0;
    struct Landing {
        const char* frame;
        const char* node;
        files::Point shift;  // where the menu puts the button relative to its placeholder
    };
    const std::vector<Landing> landings{
        {"play_button.png", "center", {0, neon ? -20.0 : 0.0}},
        {"reset_button.png", "reset", {neon ? 5.0 : 0.0, neon ? -10.0 : 0.0}},
        {"home_button.png", "menu", {0, neon ? -5.0 : 5.0}},
        {"sound_button_on.png", "feedback", {0, neon ? 5.0 : 0.0}},
        {"sound_button_off_stick.png", "feedback", {0, neon ? 5.0 : 0.0}},
    };
    for (const Landing& landing : landings) {
        const files::Point at = placeholder("PauseMenu", landing.node);
        const files::Rect r = frameOf(sheet, landing.frame);
        const double reach =
            std::hypot(at.x + landing.shift.x - circleAt.x, at.y + landing.shift.y - circleAt.y) +
            std::max(r.width, r.height) / 2.0;
        EXPECT_LE(reach, circleRadius) << landing.frame << " on " << landing.node;
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, Theme, ::testing::ValuesIn(cat::kThemes),
                         [](const auto& tested) {
                             return tested.param.substr(0, tested.param.size() - 1);
                         });

// The strike through a won line: the line hangs from its top-middle, is rotated (degrees,
// clockwise) and scaled on y, starting from these points (the game's positions after its start
// offsets).
struct Strike {
    const char* name;
    double rotation;
    files::Point start;
    double scaleY;
    int lastCell;  // the third cell of the line
};

const std::vector<Strike> kStrikes{
    {"TopRow", -90, {52, 533}, 1.0, 2},          {"MiddleRow", -90, {52, 398}, 1.0, 5},
    {"BottomRow", -90, {52, 263}, 1.0, 8},       {"LeftColumn", 0, {102, 588}, 1.0, 6},
    {"MiddleColumn", 0, {237, 588}, 1.0, 7},     {"RightColumn", 0, {372, 588}, 1.0, 8},
    {"FallingDiagonal", -45, {62, 573}, 1.3, 8}, {"RisingDiagonal", 45, {412, 573}, 1.3, 6},
};

files::Point cellCentre(int index) {
    // The game's cell centres: 135-point cells, a half cell of 67 from the board's top-left.
    return {kBoardLeft + 67 + kCell * (index % 3), kBoardTop - 67 - kCell * (index / 3)};
}

struct StrikeCase {
    std::string theme;
    Strike strike;
    friend void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.theme << c.strike.name; }
};

class WinLine : public ::testing::TestWithParam<StrikeCase> {};

TEST_P(WinLine, ReachesPastTheThirdCellsCentre) {
    const Strike& s = GetParam().strike;
    const files::Rect line = frameOf(GetParam().theme + "GamePlay.plist", "line.png");
    // Hanging straight down, then turned clockwise by the rotation.
    const double radians = s.rotation * std::numbers::pi / 180.0;
    const double dx = -std::sin(radians);
    const double dy = -std::cos(radians);
    const double length = line.height * s.scaleY;
    const files::Point end{s.start.x + dx * length, s.start.y + dy * length};
    const files::Point goal = cellCentre(s.lastCell);
    // Distance travelled beyond the third cell's centre along the line's direction.
    const double beyond = (end.x - goal.x) * dx + (end.y - goal.y) * dy;
    EXPECT_GE(beyond, 25.0) << s.name << ": the line ends at (" << end.x << ", " << end.y << ")";
    EXPECT_LE(beyond, 90.0) << s.name << ": the line runs far past the board";
}

std::vector<StrikeCase> strikeCases() {
    std::vector<StrikeCase> cases;
    for (const std::string& theme : cat::kThemes) {
        for (const Strike& strike : kStrikes) cases.push_back({theme, strike});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Resources, WinLine, ::testing::ValuesIn(strikeCases()),
                         [](const auto& tested) {
                             return tested.param.theme.substr(0, tested.param.theme.size() - 1) +
                                    tested.param.strike.name;
                         });

TEST(SearchPopUp, PicturesAndTextsLieOnTheCard) {
    // The pop-up places its children in proportion to the 480 x 800 screen, on the card centred in
    // it; the texts are written in the gothic font.
    const auto card = files::pictureSize("chalk_bkgSearchingOpp.png");
    ASSERT_TRUE(card);
    const Box cardBox =
        centredBox({kDesignWidth / 2, kDesignHeight / 2}, card->width, card->height);
    const auto photo = files::pictureSize("sprPlayerPhoto.png");
    ASSERT_TRUE(photo);
    for (const auto& [name, box] :
         {std::pair{"player picture", centredBox({0.315 * kDesignWidth, 0.628 * kDesignHeight},
                                                 photo->width, photo->height)},
          std::pair{"opponent picture",
                    centredBox({0.71 * kDesignWidth, 0.628 * kDesignHeight}, 94, 94)}}) {
        EXPECT_TRUE(box.inside(cardBox)) << name << " spans " << box;
    }
    struct Line {
        const char* text;
        double x, y;  // factors of the screen's size
        int size;
    };
    for (const Line& line :
         {Line{"You", 0.315, 0.525, 23}, Line{"Opponent", 0.71, 0.525, 23},
          Line{"Searching for a player...", 0.53, 0.38, 20}, Line{"00:61", 0.53, 0.455, 23}}) {
        const files::FontFace face("GOTHIC.ttf", line.size);
        ASSERT_TRUE(face.isOpen());
        const Box box = centredBox({line.x * kDesignWidth, line.y * kDesignHeight},
                                   face.width(line.text), line.size);
        EXPECT_TRUE(box.inside(cardBox)) << line.text << " spans " << box;
    }
}

TEST(OpponentPicture, IsAStripOfTwentySquareFaces) {
    const auto size = files::pictureSize("oppPlayerImg.png");
    ASSERT_TRUE(size);
    EXPECT_GE(size->width, 20 * 94);
    EXPECT_EQ(size->height, 94);
}

}  // namespace

// The pictures fit where the screens put them: the board covers its touch area, full-screen
// pictures cover the 480 x 800 design area from each place they are drawn, the win line crosses
// three cells from each of its start positions, pieces fit their cells.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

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

TEST(OpponentPicture, IsAStripOfTwentySquareFaces) {
    const auto size = files::pictureSize("oppPlayerImg.png");
    ASSERT_TRUE(size);
    EXPECT_GE(size->width, 20 * 94);
    EXPECT_EQ(size->height, 94);
}

}  // namespace

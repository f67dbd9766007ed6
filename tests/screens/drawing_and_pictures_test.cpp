// The real screens and what they cost to show: a screen at rest is not drawn again while play
// still is, only the running theme's pictures are ever loaded, and a scene change releases the
// pictures and sheets that only the old screen showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GameStateManager.h"
#include "core/GameTypes.h"
#include "engine/draw_list.h"
#include "engine/file_utils.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "gui/MainMenuScene.h"
#include "screens_test_support.h"

namespace {

using screentest::CaseName;
using screentest::ScreenTest;

// The centre of a board cell in design points (cells row by row from the top left).
engine::Vec2 cellCentre(int cell) {
    // Cell 5 is column 2 of row 1, so it gives x = 102 + 270 = 372 and y = 533 - 135 = 398; y
    // falls as the row grows because design points count upwards from the bottom.
    return {102.0f + 135.0f * static_cast<float>(cell % 3),
            533.0f - 135.0f * static_cast<float>(cell / 3)};
}

class ScreenDrawing : public ScreenTest {
  protected:
    // Frames drawn while `frames` frames run.
    std::uint64_t drawnOver(int frames) {
        // The director's count is a running total, so only the difference across the steps tells
        // how many of these frames were really drawn.
        const std::uint64_t before = director->drawnFrameCount();
        step(frames);
        return director->drawnFrameCount() - before;
    }
    // Searches the director's last drawn list by exact frame name. While the screen rests that
    // list stays as it was, so a picture still counts as shown when no new frame has been drawn.
    [[nodiscard]] bool shows(const std::string& frame) const {
        for (const engine::DrawItem& item : director->lastFrame().items()) {
            if (item.frame == frame) return true;
        }
        return false;
    }
};

TEST_F(ScreenDrawing, TheGameScreenAtRestIsNotDrawnAgainAndKeepsItsPicture) {
    startGameScene(core::TWO_PLAYER);
    stepSeconds(3.0);  // the entry, the top menu and the scoreboard have settled
    const std::size_t items = director->lastFrame().items().size();
    // Without this floor an empty screen would pass the equal-count checks below.
    ASSERT_GT(items, 10u);
    EXPECT_EQ(drawnOver(120), 0u);
    EXPECT_EQ(director->lastFrame().items().size(), items);
    // The backend must still hold the same picture as the director, not an emptied list.
    EXPECT_EQ(backend->lastFrame().items().size(), items);
}

TEST_F(ScreenDrawing, APlacedPieceIsDrawnWhileItAnimatesThenDrawingStopsWithThePieceShown) {
    startGameScene(core::TWO_PLAYER);
    stepSeconds(3.0);
    // Cell 4 is the middle of the board, at (237, 398).
    tap(cellCentre(4));  // its frame draws the piece's first picture
    EXPECT_GE(drawnOver(60), 3u) << "one frame at least for each later picture of the piece";
    EXPECT_TRUE(shows("iconX_4.png"));
    EXPECT_EQ(drawnOver(120), 0u);
    EXPECT_TRUE(shows("iconX_4.png"));
}

// One theme to run, with the file prefix of the theme whose pictures must stay unloaded.
struct ThemeCase {
    std::string name;
    core::THEME_TYPE theme;
    std::string otherPrefix;
};

class ThemePictures : public ScreenDrawing, public ::testing::WithParamInterface<ThemeCase> {
  protected:
    // The pictures of the other theme that are in the texture cache now. The search pop-up's
    // background is the one picture both themes show.
    [[nodiscard]] std::vector<std::string> otherThemePicturesLoaded() const {
        std::vector<std::string> loaded;
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Tint.png carries no theme prefix, so it locates the picture folder whichever theme runs.
        // Subfolders are not searched.
        const std::filesystem::path folder =
            std::filesystem::path(files->fullPathForFilename("Tint.png")).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            // rfind with position 0 matches only at the start of the name, which makes it a prefix
            // test; the extension check leaves out sheets and other files that are not pictures.
            if (name.rfind(GetParam().otherPrefix, 0) != 0 || name == "chalk_bkgSearchingOpp.png" ||
                (extension != ".png" && extension != ".jpg")) {
                continue;
            }
            // The lookup is by full path, so the path is normalised first; a differently spelled
            // path would find nothing and the picture would wrongly count as not loaded.
            if (director->getTextureCache().find(entry.path().lexically_normal().string()))
                loaded.push_back(name);
        }
        return loaded;
    }
    // Walks the running scene depth first, parents before children, and returns the first button
    // with exactly this title, or null when there is none.
    engine::Button* buttonTitled(const std::string& title) const {
        // A static function in a local struct can call itself by name, which a plain lambda
        // cannot.
        struct Walk {
            static engine::Button* under(engine::Node* node, const std::string& wanted) {
                if (auto* button = dynamic_cast<engine::Button*>(node);
                    button != nullptr && button->getTitleText() == wanted) {
                    return button;
                }
                for (engine::Node* child : node->getChildren()) {
                    if (engine::Button* match = under(child, wanted)) return match;
                }
                return nullptr;
            }
        };
        return Walk::under(runningScene(), title);
    }
};

TEST_P(ThemePictures, NoScreenLoadsAPictureOfTheOtherTheme) {
    // The theme is set before the menu is created, so that the scene is built with it from the
    // start.
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    director->runWithScene(MainMenuScene::createScene());
    stepSeconds(1.0);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // names of the offending pictures.
    EXPECT_EQ(otherThemePicturesLoaded(), std::vector<std::string>{}) << "main menu";
    tapNode(buttonTitled("2 Player"));
    stepSeconds(3.0);
    // If the tap did not open the game, the next check would only examine the menu a second time.
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_EQ(otherThemePicturesLoaded(), std::vector<std::string>{}) << "game screen";
    tapNode(findByName("pauseButton"));
    stepSeconds(1.0);
    EXPECT_EQ(otherThemePicturesLoaded(), std::vector<std::string>{}) << "pause menu";
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemePictures,
                         ::testing::Values(ThemeCase{"Chalk", core::CHALK, "neon_"},
                                           ThemeCase{"Neon", core::NEON, "chalk_"}),
                         CaseName());

class SceneChangePictures : public ScreenDrawing {
  protected:
    // Resolves the file name to its full path first, since the texture cache is searched by path,
    // while sheets are looked up by their plist name.
    [[nodiscard]] bool pictureLoaded(const std::string& file) const {
        const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(file);
        return director->getTextureCache().find(path) != nullptr;
    }
    [[nodiscard]] bool sheetLoaded(const std::string& plist) const {
        return director->getSpriteFrameCache().isSheetLoaded(plist);
    }
};

TEST_F(SceneChangePictures, LeavingAScreenReleasesWhatOnlyItShowedAndComingBackLoadsItAgain) {
    director->runWithScene(MainMenuScene::createScene());
    stepSeconds(1.0);
    // These two must hold first: the checks for release after the change would also pass for
    // something that was never loaded.
    ASSERT_TRUE(sheetLoaded("chalk_MainMenuScene.plist"));
    ASSERT_TRUE(pictureLoaded("chalk_MainMenuScene.png"));

    director->replaceScene(gui::GameScene::createScene(core::TWO_PLAYER));
    // One frame is all the change gets: the old screen's sheets and pictures must be gone by its
    // end.
    step(1);
    for (const char* sheet :
         {"chalk_MainMenu.plist", "chalk_MainMenuScene.plist", "chalk_MainMenuScene_gray.plist"}) {
        EXPECT_FALSE(sheetLoaded(sheet)) << sheet;
    }
    for (const char* picture :
         {"chalk_MainMenu.png", "chalk_MainMenuScene.png", "chalk_MainMenuScene_gray.png"}) {
        EXPECT_FALSE(pictureLoaded(picture)) << picture;
    }
    EXPECT_TRUE(sheetLoaded("chalk_GamePlay.plist"));
    EXPECT_TRUE(pictureLoaded("chalk_background.jpg")) << "both screens show it";

    director->replaceScene(MainMenuScene::createScene());
    step(1);
    EXPECT_TRUE(sheetLoaded("chalk_MainMenuScene.plist"));
    EXPECT_FALSE(sheetLoaded("chalk_GamePlay.plist"));
    EXPECT_FALSE(pictureLoaded("chalk_GamePlay.png"));
    // Being loaded is not enough: the returning menu must also have drawn a button in that single
    // frame.
    EXPECT_TRUE(shows("twoPlayerButton.png"));
}

}  // namespace

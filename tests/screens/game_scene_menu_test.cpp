// The game screen's top menu (arrow, difficulty and two-player choices), the scoreboard fades and
// the pause button.
#include <gtest/gtest.h>

#include "core/GUIIDs.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/PauseMenu.h"

namespace screentest {
namespace {

// Taps the game screen's controls, moves time on by frames or seconds and reads back buttons,
// labels, board and tallies. The helpers look controls up by name in the running scene, so a
// screen must be started before they are used. Menu buttons can be pressed only once the 0.5 s
// slide has ended, and the arrow rests for 1.0 s after a press; the waits between taps follow from
// these two times. The tallies and the difficulty live in the shared GameStateManager, which the
// tests set up and inspect directly.
class GameSceneMenu : public ScreenTest {
  protected:
    // The search hands back a plain node, so the cast restores the button type. A name that is not
    // found gives nullptr.
    engine::Button* button(const std::string& name) const {
        return dynamic_cast<engine::Button*>(findButton(runningScene(), name));
    }
    // Depth-first search that returns the first match, parents before children. A node with the
    // right name that is not a button is passed over, but its children are still searched.
    static engine::Node* findButton(engine::Node* node, const std::string& name) {
        if (node == nullptr) return nullptr;
        if (node->getName() == name && dynamic_cast<engine::Button*>(node) != nullptr) return node;
        for (engine::Node* child : node->getChildren()) {
            if (engine::Node* found = findButton(child, name)) return found;
        }
        return nullptr;
    }
    // The captions hang under lbl_parent and not directly under the screen, so that node must
    // exist before this is called.
    engine::Text* caption(const gui::GameScene& screen, const std::string& name) const {
        return dynamic_cast<engine::Text*>(
            screen.getChildByName("lbl_parent")->getChildByName(name));
    }
};

TEST_F(GameSceneMenu, TheArrowOpensTheDifficultyMenuAndRestsForASecond) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    stepSeconds(1.0);
    engine::Button* arrow = button("btnArrow");
    engine::Button* medium = button(gui::GUIIDs::BTN_AI_MODE_MEDIUM);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(medium, nullptr);
    tapNode(arrow);
    EXPECT_TRUE(screen->isMenuDown());
    EXPECT_FALSE(arrow->isEnabled());
    EXPECT_FALSE(medium->isEnabled()) << "the buttons wait for the end of the slide";
    // Half a second is 30 frames: after 29 the buttons must still be off, and the single step that
    // follows pins the exact frame that enables them.
    step(framesIn(0.5) - 1);
    EXPECT_FALSE(medium->isEnabled());
    step();
    EXPECT_TRUE(medium->isEnabled());
    EXPECT_TRUE(medium->isVisible());
    EXPECT_FLOAT_EQ(medium->getPosition().y, screen->getChildByName("scoreBoard")->getPosition().y);
    clearAudio();
    // The resting arrow does not take this press. It goes through to the screen, which slides the
    // menu up without a click, so the third press further down opens the menu again instead of
    // closing it.
    tapNode(arrow);
    EXPECT_TRUE(playedEffects().empty()) << "a second press within 1.0 s is not the arrow's";
    // 60 - 30 - 2 = 28 frames. With the 30 already stepped and the single step below that makes 59
    // of the 60, which leaves one frame for the tap in between.
    step(framesIn(1.0) - framesIn(0.5) - 2);
    EXPECT_FALSE(arrow->isEnabled());
    step();
    EXPECT_TRUE(arrow->isEnabled());
    stepSeconds(0.5);
    tapNode(arrow);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    EXPECT_EQ(screen->isMenuDown(), true) << "down again after the touch-through slid it up";
}

TEST_F(GameSceneMenu, ChoosingADifficultyStartsAFreshGameWithZeroedTallies) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    GameStateManager::getInstance()->setPlayerOneWins(3);
    GameStateManager::getInstance()->setNumberOfTies(2);
    // One second covers the computer's reply as well, so there are pieces to clear. Without the
    // assertion below, the empty board at the end would prove nothing.
    tap(cellCentre(4));
    stepSeconds(1.0);
    ASSERT_NE(cellsOf(*screen), ".........");
    tapNode(button("btnArrow"));
    stepSeconds(0.5);
    // Drops the arrow's own click and the sounds of the pieces, so that the one effect expected at
    // the end belongs to the choice.
    clearAudio();
    tapNode(button(gui::GUIIDs::BTN_AI_MODE_HARD));
    EXPECT_EQ(GameStateManager::getInstance()->getAiMode(), core::HARD);
    EXPECT_EQ(cellsOf(*screen), ".........");
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 0);
    EXPECT_EQ(GameStateManager::getInstance()->getNumberOfTies(), 0);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 1);
    EXPECT_FALSE(screen->isMenuDown());
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    EXPECT_EQ(dynamic_cast<engine::Text*>(screen->getChildByName("lbl_P1_W"))->getString(), "0");
}

// One row pairs a difficulty button with its caption and the colour that caption takes in the
// given theme. The button is held as a pointer to the shared identifier, not as a copy.
struct HighlightCase {
    const char* name;
    core::THEME_TYPE theme;
    const std::string* button;
    const char* caption;
    engine::Color4 colour;
};

class GameSceneHighlight : public GameSceneMenu,
                           public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(GameSceneHighlight, TheSelectedDifficultyIsDisabledAndColouredTheOthersWhite) {
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    tapNode(button("btnArrow"));
    stepSeconds(0.5);
    // Choosing closes the menu, so it has to be opened again to see the result. In the Easy rows
    // this button is already the selected, disabled one, and the starting highlight must simply
    // remain.
    tapNode(button(*GetParam().button));
    tapNode(button("btnArrow"));  // still resting: nothing
    stepSeconds(1.0);
    tapNode(button("btnArrow"));
    stepSeconds(0.5);
    EXPECT_FALSE(button(*GetParam().button)->isEnabled());
    for (const char* name : {"lblEasy", "lblMedium", "lblHard"}) {
        // Building a std::string makes this compare the text and not two pointers. In the
        // ChalkHard row lblHard must be {228, 87, 87, 255} and the other two white.
        const engine::Color4 expected = std::string(name) == GetParam().caption
                                            ? GetParam().colour
                                            : engine::Color4{255, 255, 255, 255};
        EXPECT_EQ(caption(*screen, name)->getTextColor(), expected) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Themes, GameSceneHighlight,
    ::testing::Values(
        HighlightCase{"ChalkEasy",
                      core::CHALK,
                      &gui::GUIIDs::BTN_AI_MODE_EASY,
                      "lblEasy",
                      {87, 227, 229, 255}},
        HighlightCase{"ChalkMedium",
                      core::CHALK,
                      &gui::GUIIDs::BTN_AI_MODE_MEDIUM,
                      "lblMedium",
                      {229, 227, 87, 255}},
        HighlightCase{"ChalkHard",
                      core::CHALK,
                      &gui::GUIIDs::BTN_AI_MODE_HARD,
                      "lblHard",
                      {228, 87, 87, 255}},
        HighlightCase{
            "NeonEasy", core::NEON, &gui::GUIIDs::BTN_AI_MODE_EASY, "lblEasy", {0, 255, 255, 255}},
        HighlightCase{"NeonMedium",
                      core::NEON,
                      &gui::GUIIDs::BTN_AI_MODE_MEDIUM,
                      "lblMedium",
                      {255, 255, 0, 255}},
        HighlightCase{
            "NeonHard", core::NEON, &gui::GUIIDs::BTN_AI_MODE_HARD, "lblHard", {255, 0, 0, 255}}),
    CaseName());

TEST_F(GameSceneMenu, TheEasyButtonIsTheSelectedOneAtTheStart) {
    startGameScene(core::SINGLE_PLAYER);
    tapNode(button("btnArrow"));
    // During the slide the other buttons are off too; only after it does a disabled button mean
    // the selected one.
    stepSeconds(0.5);
    EXPECT_FALSE(button(gui::GUIIDs::BTN_AI_MODE_EASY)->isEnabled());
    EXPECT_TRUE(button(gui::GUIIDs::BTN_AI_MODE_MEDIUM)->isEnabled());
    EXPECT_TRUE(button(gui::GUIIDs::BTN_AI_MODE_HARD)->isEnabled());
}

TEST_F(GameSceneMenu, TheScoreboardFadesOutWhileTheMenuIsDownAndBackWhenItGoesUp) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    stepSeconds(1.0);
    const auto* score = dynamic_cast<engine::Text*>(screen->getChildByName("lbl_P1_W"));
    ASSERT_EQ(score->getOpacity(), 255);
    tapNode(button("btnArrow"));
    stepSeconds(0.1);
    EXPECT_EQ(score->getOpacity(), 0);
    EXPECT_EQ(screen->getTurnIndicator()->getOpacity(), 0);
    // Lets the arrow's rest run out, so the next tap is a real press that closes the menu.
    stepSeconds(1.0);
    tapNode(button("btnArrow"));
    stepSeconds(0.5);
    EXPECT_EQ(score->getOpacity(), 0) << "back 0.5 s after the menu went up, not before";
    // The fade-in starts 0.5 s after the closing press and must be complete 0.8 s after it.
    stepSeconds(0.3);
    EXPECT_EQ(score->getOpacity(), 255);
}

TEST_F(GameSceneMenu, TheModeChangeNoticeFadesAfterTwoSecondsOrGoesWithATouch) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    auto* notice = dynamic_cast<engine::Text*>(screen->getChildByName("lblPlayersPopUp"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getOpacity(), 0);
    screen->enableModeChangePopUp();
    EXPECT_EQ(notice->getOpacity(), 255);
    stepSeconds(2.0);
    EXPECT_EQ(notice->getOpacity(), 255);
    stepSeconds(1.0);
    EXPECT_EQ(notice->getOpacity(), 0);
    screen->enableModeChangePopUp();
    // This point lies left of the board, whose touch area begins beyond x = 35, so the touch
    // removes the notice without playing a cell.
    tap({20.0f, 20.0f});
    EXPECT_EQ(notice->getOpacity(), 0);
}

TEST_F(GameSceneMenu, ThePauseButtonSavesTheBoardAndOpensThePauseMenu) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    tap(cellCentre(0));
    // Each piece locks the turn for 0.4 s; without the wait the next tap would be refused.
    stepSeconds(0.4);
    tap(cellCentre(4));
    stepSeconds(0.4);
    tap(cellCentre(8));
    // No wait follows the third piece: the turn has already passed to player 2, and that is the
    // player the pause has to save.
    ASSERT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 2);
    tapNode(findByName("pauseButton"));
    step();
    EXPECT_NE(find<PauseMenu>(), nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getSavedLevel().cells, boardOf("X...O...X").cells);
    EXPECT_EQ(GameStateManager::getInstance()->getSavedPlayerIndex(), 2);
}

}  // namespace
}  // namespace screentest

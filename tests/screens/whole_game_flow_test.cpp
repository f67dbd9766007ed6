// Whole games as a player meets them: from the main menu into a game against the computer and
// through its end, and two people on one device through a draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Events.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/MainMenuScene.h"

namespace screentest {
namespace {

// Starts each game by tapping a main menu button, so the scene change and the chosen game mode are
// tested along with the play.
class WholeGame : public ScreenTest {
  protected:
    // Looks only at direct children of the running scene and returns null when no button has this
    // title.
    engine::Button* menuButton(const std::string& title) const {
        for (engine::Node* child : runningScene()->getChildren()) {
            auto* button = dynamic_cast<engine::Button*>(child);
            if (button != nullptr && button->getTitleText() == title) return button;
        }
        return nullptr;
    }
    // Cells are numbered from 0 in string order, with '.' for a free one. The board must have a
    // free cell, since a failed find would become -1.
    static int firstFree(const std::string& cells) { return static_cast<int>(cells.find('.')); }
};

TEST_F(WholeGame, AgainstTheHardComputerFromTheMainMenu) {
    GameStateManager::getInstance()->setAiMode(core::HARD);
    director->runWithScene(MainMenuScene::createScene());
    step();
    ASSERT_NE(menuButton("1 Player"), nullptr);
    tapNode(menuButton("1 Player"));
    // The game scene is looked up only after a frame has passed, which gives the director time to
    // change scenes.
    step();
    gui::GameScene* screen = gameScene();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::SINGLE_PLAYER);

    EventFrames events(*director, {core::Events::EVENT_TRIIGER_WIN_POPUP,
                                   core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY});
    // Drops what the menu played, so the counts below cover this game alone.
    clearAudio();
    // X plays the lowest free cell each time it may; the hard computer answers every move.
    int moves = 0;
    // X opens and there are nine cells, so five moves are the most it can make; the limit also
    // ends the loop if no result ever comes.
    while (events.of(core::Events::EVENT_TRIIGER_WIN_POPUP).empty() && moves < 5) {
        tap(cellCentre(firstFree(cellsOf(*screen))));
        ++moves;
        if (!events.of(core::Events::EVENT_TRIIGER_WIN_POPUP).empty()) break;
        // Half a second for the computer's delayed reply, so that the board read for the next tap
        // already holds its O.
        stepSeconds(0.5);
    }
    const auto results = events.of(core::Events::EVENT_TRIIGER_WIN_POPUP);
    ASSERT_EQ(results.size(), 1u) << cellsOf(*screen);
    const auto requests = events.of(core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY);
    // A line of three needs at least five marks, X O X O X, so the computer has moved twice or
    // more in any finished game.
    EXPECT_GE(requests.size(), 2u);

    const std::vector<std::string> sounds = playedEffects();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "chalk_X.mp3"), moves);
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), "chalk_O.mp3"), 2);

    const int winner = screen->getGameManager()->getWinningPlayerIndex();
    EXPECT_NE(winner, 1) << "the hard computer never loses";
    stepSeconds(1.0);
    ASSERT_TRUE(screen->isWinOverlayShown());
    // The computer may win or draw, and either outcome raises this sum to 1.
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerTwoWins() +
                  GameStateManager::getInstance()->getNumberOfTies(),
              1);
    // With the second above this is 4.0 s after a game ended by X's tap, and up to 4.5 s after one
    // ended by the computer's reply.
    stepSeconds(3.0);
    EXPECT_FALSE(screen->isWinOverlayShown()) << "removed 4.0 s after the result";
    const std::string next = cellsOf(*screen);
    if (winner == 2) {
        EXPECT_EQ(std::count(next.begin(), next.end(), 'O'), 1)
            << "the computer that won opens the next game as the overlay goes";
        EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 1);
    }
}

TEST_F(WholeGame, TwoPeopleThroughADrawFromTheMainMenu) {
    director->runWithScene(MainMenuScene::createScene());
    step();
    tapNode(menuButton("2 Player"));
    step();
    gui::GameScene* screen = gameScene();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::TWO_PLAYER);
    EXPECT_EQ(findByName("btnArrow"), nullptr);
    clearAudio();
    // X takes 0, 2, 3, 7, 8 and O takes 1, 4, 5, 6, which fills the board as XOX, XOO, OXX with no
    // line of three.
    for (int cell : {0, 1, 2, 4, 3, 5, 7, 6, 8}) {
        tap(cellCentre(cell));
        stepSeconds(0.4);
    }
    const std::vector<std::string> sounds = playedEffects();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "chalk_X.mp3"), 5);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "chalk_O.mp3"), 4);
    // Added to the 0.4 s after the last tap, this makes 1.0 s since the draw.
    stepSeconds(0.6);
    ASSERT_TRUE(screen->isWinOverlayShown());
    EXPECT_EQ(GameStateManager::getInstance()->getNumberOfTies(), 1);
    tap(cellCentre(4));
    // The overlay is still up at the first tap, and the two taps together leave a single mark.
    tap(cellCentre(4));
    EXPECT_EQ(cellsOf(*screen), "....O....") << "O opens after a draw that X opened";
}

}  // namespace
}  // namespace screentest

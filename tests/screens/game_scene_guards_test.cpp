// What the game screen refuses or defers so that no stray input, stale action or dialog leaves a
// game stuck or corrupted: moves handed over from the online side, the scoreboard's kept fade-in,
// pausing during a result, the exit dialog during a reset, results overtaken by a new game, and
// dialogs that must not stack or hide.
#include <gtest/gtest.h>

#include <algorithm>

#include "NetworkManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "engine/application.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/PauseMenu.h"
#include "live_server.h"
#include "platform/HostBridge.h"

namespace screentest {
namespace {

class GameSceneGuards : public ScreenTest {
  protected:
    // Plays the cells in turn for alternating sides, waiting between moves but not after the last,
    // so the caller sees the moment right after it. {0, 3, 1, 4, 2} gives X the top row while O
    // holds 3 and 4.
    void play(std::initializer_list<int> cells) {
        std::size_t left = cells.size();
        for (int cell : cells) {
            tap(cellCentre(cell));
            if (--left > 0) stepSeconds(0.4);
        }
    }
    // An online match in which the local player is X; returns after X's first move on cell 0, so
    // the opponent (O) is to move.
    gui::GameScene* startOnlineMatchOnOpponentsTurn() {
        gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
        settleOffline();
        // The online side's state is plain globals, so a match can be faked by setting them. They
        // must be in place before the callback that starts the online game.
        isMultiplayer = true;
        multiplayerPlayerIndex = 1;
        screen->cbCreateOnlineGame(nullptr);
        tap(cellCentre(0));
        stepSeconds(0.4);
        return screen;
    }
    // The screen's network pass connects on its own and is refused (nothing listens); a match
    // faked here must start after that, or the screen would see its connection go and end it.
    void settleOffline() {
        // The refusal comes back from the client's own thread, in real time, not in frames.
        const bool settled = passUntil(
            [] {
                const State state = NetworkManager::getInstance()->getState();
                // Either state will do, since the wait may see the client before or after it has
                // finished closing.
                return state == DISCONNECTING || state == DISCONNECTED;
            },
            [this] { step(); });
        // ASSERT macros need a function that returns nothing, which is why this check is in a
        // helper of its own.
        ASSERT_TRUE(settled) << "the refused connection was never reported";
    }
    // Leaves the move where the online side would, cell first and then the flag that announces it,
    // and runs the one frame in which the screen looks at it.
    void handOver(int cell) {
        recievedUpdateData = cell;
        isUpdateRecieved = true;
        step();
    }
};

TEST_F(GameSceneGuards, AValidOpponentMoveIsAppliedOnTheNextFrameWithoutSound) {
    gui::GameScene* screen = startOnlineMatchOnOpponentsTurn();
    // Emptied after X's own move, so the silence checked below concerns the opponent's piece
    // alone.
    clearAudio();
    handOver(4);
    // The board is written as nine characters from cell 0 to cell 8: X's opening on 0 and the move
    // just handed over on 4.
    EXPECT_EQ(cellsOf(*screen), "X...O....");
    EXPECT_FALSE(isUpdateRecieved);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 1);
    EXPECT_TRUE(playedEffects().empty()) << "the opponent's pieces appear silently";
}

struct BadMoveCase {
    const char* name;
    int cell;
    // The defaults describe a running match with the opponent to move, so a case that gives only a
    // cell is refused for the cell alone.
    bool online = true;
    bool localTurn = false;
};

class GameSceneBadMoves : public GameSceneGuards,
                          public ::testing::WithParamInterface<BadMoveCase> {};

TEST_P(GameSceneBadMoves, AreDroppedWithAWarningLeavingBoardAndTurnAsTheyWere) {
    gui::GameScene* screen = startOnlineMatchOnOpponentsTurn();
    if (!GetParam().online) isMultiplayer = false;
    // O is to move, so making player 2 the local one turns this into the local player's own turn.
    if (GetParam().localTurn) multiplayerPlayerIndex = 2;
    const std::string before = cellsOf(*screen);
    const int player = screen->getGameManager()->getCurrentPlayerIndex();
    std::vector<std::string> warnings;
    // The sink refers to local variables, so the previous one is put back right after the
    // hand-over.
    const engine::LogSink previous =
        engine::setLogSink([&](engine::LogLevel level, const std::string&, const std::string& m) {
            if (level == engine::LogLevel::Warning) warnings.push_back(m);
        });
    handOver(GetParam().cell);
    engine::setLogSink(previous);
    EXPECT_EQ(cellsOf(*screen), before);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), player);
    EXPECT_FALSE(isUpdateRecieved) << "the hand-over is emptied";
    // The warning is looked for by part of its text and must appear once; unrelated warnings do
    // not disturb the count.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& m) {
                                return m.find("dropped the opponent's move") != std::string::npos;
                            }),
              1);
}

// Valid cells run from 0 to 8, so -1 and 9 lie just outside, and 0 holds X's first move. Cell 4 is
// free, so the last two cases can be refused only because of the match or the turn.
INSTANTIATE_TEST_SUITE_P(Moves, GameSceneBadMoves,
                         ::testing::Values(BadMoveCase{"Negative", -1},
                                           BadMoveCase{"PastTheBoard", 9},
                                           BadMoveCase{"FarOut", 1'000'000},
                                           BadMoveCase{"TakenCell", 0},
                                           BadMoveCase{"NoMatchRunning", 4, false},
                                           BadMoveCase{"LocalPlayersTurn", 4, true, true}),
                         CaseName());

TEST_F(GameSceneGuards, AnOpponentMoveDuringTheResultWaitsForTheNextGamesBoard) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    settleOffline();
    isMultiplayer = true;
    multiplayerPlayerIndex = 2;
    screen->cbCreateOnlineGame(nullptr);
    // Both sides' moves as the online side would hand them over, X (the opponent) winning.
    for (int cell : {0, 3, 1, 4}) {
        // Player 1 is the remote side here, so cells 0 and 1 are handed over while 3 and 4 are
        // tapped. That leaves XX.OO...., and the hand-over of 2 completes the row.
        if (screen->getGameManager()->getCurrentPlayerIndex() == 1) {
            handOver(cell);
        } else {
            tap(cellCentre(cell));
        }
        stepSeconds(0.4);
    }
    handOver(2);
    ASSERT_TRUE(screen->isResultShown());
    // The winner opens the next game at once, before this side has shown its result.
    recievedUpdateData = 8;
    isUpdateRecieved = true;
    step();
    EXPECT_EQ(cellsOf(*screen), "XXXOO....") << "not played onto the finished board";
    EXPECT_TRUE(isUpdateRecieved) << "kept, not used up";
    // Long enough for the result to end and the board to be cleared; the waiting move is then
    // taken up without being sent again.
    stepSeconds(1.0);
    EXPECT_EQ(cellsOf(*screen), "........X") << "played on the next game's board";
    EXPECT_FALSE(isUpdateRecieved);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 2);
}

TEST_F(GameSceneGuards, TheKeptScoreboardFadeInNeverCancelsTheComputersMoveOrTheTurnLock) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    stepSeconds(1.0);  // the entry's fade-in has run and is finished
    auto* arrow = dynamic_cast<engine::Button*>(findByName("btnArrow"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string before = cellsOf(*screen);
        // Finds the lowest empty cell, for example 0 on the empty board of the first round. There
        // is one as long as the game is not over, which the break at the end of the loop sees to.
        int free = 0;
        while (before[static_cast<std::size_t>(free)] != '.') ++free;
        tap(cellCentre(free));  // schedules a fade-in, the computer's move and the lock's release
        stepSeconds(0.6);       // the fade-in ran and finished; the computer is still waiting
        tapNode(arrow);         // stops the kept fade-in
        stepSeconds(0.5);
        const std::string after = cellsOf(*screen);
        // One computer move per round: a cancelled one would leave the count a piece short.
        EXPECT_EQ(std::count(after.begin(), after.end(), 'O'), round + 1) << after;
        EXPECT_FALSE(screen->getGameManager()->turnInProgress);
        stepSeconds(1.0);
        tapNode(arrow);
        stepSeconds(1.0);
        // A finished game accepts no further turn and its board is cleared, so the count of O's
        // would no longer match the round.
        if (screen->isResultShown() || screen->isWinOverlayShown()) break;
    }
}

TEST_F(GameSceneGuards, PauseIsRefusedWhileAResultIsOnItsWayToTheOverlay) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    // X has just won and no time has passed since, so the result is known but the overlay is not
    // up yet.
    play({0, 3, 1, 4, 2});
    tapNode(findByName("pauseButton"));
    step(2);
    EXPECT_EQ(find<PauseMenu>(), nullptr);
    // The same screen object is still current, so no change of scene was started either.
    EXPECT_EQ(gameScene(), screen);
    stepSeconds(1.0);
    tapNode(findByName("pauseButton"));
    step(2);
    EXPECT_EQ(find<PauseMenu>(), nullptr) << "nor while the overlay is shown";
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 1) << "counted once";
}

TEST_F(GameSceneGuards, TheResetSkippedBehindTheExitDialogRunsWhenItCloses) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    play({0, 3, 1, 4, 2});
    backKey();
    ASSERT_NE(screen->getGameExitPopUp(), nullptr);
    // The overlay still comes on time behind the dialog; only the clearing of the board is held
    // back.
    stepSeconds(1.0);
    EXPECT_TRUE(screen->isWinOverlayShown());
    EXPECT_EQ(cellsOf(*screen), "XXXOO....") << "the dialog holds the reset back";
    // Closing the dialog runs the reset that was held back, so the board is checked without a
    // further wait.
    tapNode(findByName(gui::GUIIDs::BTN_DECLINE_GAMEEXIT_POPUP));
    EXPECT_EQ(screen->getGameExitPopUp(), nullptr);
    EXPECT_EQ(cellsOf(*screen), ".........");
    EXPECT_FALSE(screen->isResultShown());
    tap(cellCentre(4));  // takes the overlay away
    tap(cellCentre(4));
    EXPECT_EQ(cellsOf(*screen), "....X....") << "the board is not left locked";
}

TEST_F(GameSceneGuards, TheResetSkippedBehindTheExitDialogAlsoRunsWhenTheBackKeyClosesIt) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    play({0, 3, 1, 4, 2});
    backKey();
    stepSeconds(1.0);
    // The second press closes the dialog without its button, so this way out has to run the held
    // reset too.
    backKey();
    EXPECT_EQ(screen->getGameExitPopUp(), nullptr);
    EXPECT_EQ(cellsOf(*screen), ".........");
}

TEST_F(GameSceneGuards, ADifficultyChangeBeforeTheOverlayIsDueCancelsIt) {
    // X is to move and needs only cell 2, so a single tap ends the game.
    prepareResume("XX.OO....", 1);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    stepSeconds(0.5);
    tap(cellCentre(2));
    ASSERT_TRUE(screen->isResultShown());
    tapNode(findByName("btnArrow"));
    stepSeconds(0.5);
    // Pressed half a second after the arrow, while the overlay is still due. Choosing a difficulty
    // starts a new game, which must take the old overlay's timer with it.
    tapNode(findByName(gui::GUIIDs::BTN_AI_MODE_MEDIUM));
    EXPECT_EQ(cellsOf(*screen), ".........");
    stepSeconds(1.0);
    EXPECT_FALSE(screen->isWinOverlayShown()) << "the old game's overlay does not come";
    // One tap is enough to play here; had the overlay come, this tap would have been spent on
    // removing it.
    tap(cellCentre(8));
    EXPECT_EQ(cellsOf(*screen), "........X");
}

TEST_F(GameSceneGuards, ExitDialogsLieAboveTheDisconnectNoticesAndTakeTheirTouches) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    core::EventUtils::dispatchEvent(core::Events::EVENT_ONLINE_OPPONENT_DISCONNECTED);
    ASSERT_TRUE(screen->isDisconnectNoticeShown());
    backKey();
    engine::Node* dialog = screen->getGameExitPopUp();
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(dialog->getLocalZOrder(), 100);
    step();
    // Read from the frame just drawn, so the check covers the real drawing order and not only the
    // nodes' own numbers.
    const auto& items = director->lastFrame().items();
    const auto notice = std::find_if(items.begin(), items.end(), [](const engine::DrawItem& i) {
        return i.picture.ends_with("opponent_dc_bg.png");
    });
    const auto frame = std::find_if(items.begin(), items.end(), [](const engine::DrawItem& i) {
        // Matched by its ending, which fits the frame picture of either theme.
        return i.picture.ends_with("Exit_Frame.png");
    });
    ASSERT_NE(notice, items.end());
    ASSERT_NE(frame, items.end());
    EXPECT_GT(frame->z, notice->z) << "the dialog is drawn over the notice";
    tap({240.0f, 600.0f});  // outside the dialog's buttons: taken by the dialog
    EXPECT_TRUE(screen->isDisconnectNoticeShown()) << "the notice underneath saw nothing";
    tapNode(findByName(gui::GUIIDs::BTN_DECLINE_GAMEEXIT_POPUP));
    EXPECT_EQ(screen->getGameExitPopUp(), nullptr);
}

TEST_F(GameSceneGuards, TheBackKeyTogglesOneExitDialogAndPauseIsRefusedWhileItIsOpen) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    backKey();
    engine::Node* first = screen->getGameExitPopUp();
    ASSERT_NE(first, nullptr);
    tapNode(findByName("pauseButton"));
    step(2);
    EXPECT_EQ(find<PauseMenu>(), nullptr);
    backKey();
    EXPECT_EQ(screen->getGameExitPopUp(), nullptr);
    // Starting from closed, three presses open, close and open again, so an odd number must leave
    // one dialog.
    backKey();
    backKey();
    backKey();
    int dialogs = 0;
    for (const engine::Node* child : screen->getChildren()) {
        // Counted among the screen's children, so a closed dialog left behind would show even
        // though the getter knows only one.
        if (child->getLocalZOrder() == gui::GameScene::kExitDialogZOrder) ++dialogs;
    }
    EXPECT_EQ(dialogs, 1);
}

TEST_F(GameSceneGuards, TwoPausePressesInOneFrameOpenOnePauseMenu) {
    startGameScene(core::SINGLE_PLAYER);
    const engine::Node* pause = findByName("pauseButton");
    const engine::Vec2 at = pause->convertToWorldSpace(
        {pause->getContentSize().width / 2, pause->getContentSize().height / 2});
    // Sent straight to the backend under two touch ids, so that both presses are waiting when the
    // next frame reads its input.
    backend->tap(at, 0);
    backend->tap(at, 1);
    step();
    step();
    EXPECT_NE(find<PauseMenu>(), nullptr);
    EXPECT_EQ(director->isInTransition(), false);
}

TEST_F(GameSceneGuards, YesOnTheExitDialogRunsTheBackgroundStepsThenEnds) {
    struct RecordingApp : engine::Application {
        bool onLaunched() override { return true; }
        void onEnterBackground() override { ++backgrounds; }
        void onEnterForeground() override {}
        int backgrounds = 0;
    } app;
    // The recorder replaces the real application, so the test can count the call without settings
    // being saved or a connection dropped.
    director->setApplication(&app);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    backKey();
    ASSERT_NE(screen->getGameExitPopUp(), nullptr);
    tapNode(findByName(gui::GUIIDs::BTN_ACCEPT_GAMEEXIT_POPUP));
    // Once exactly: leaving through the dialog must not run the background steps again as the
    // director ends.
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_TRUE(director->isEnding());
    // The recorder is a local variable, so the director has to forget it before the function
    // returns.
    director->setApplication(nullptr);
}

}  // namespace
}  // namespace screentest

// The online match as the game screen sees it: its start, the names under the icons, the opponent
// leaving, the online exit dialog and its pending action, going to the background, stray room
// events, and a connection lost during a match (with a real trelline-server).
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "NetworkManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/PauseMenu.h"
#include "live_server.h"
#include "platform/HostBridge.h"

namespace screentest {
namespace {

// Puts the game screen into an online match without a second player, by setting the network
// manager's flags or posting room events, and checks how the match starts, ends or carries on.
// Touches, dialogs and events then act on the screen, and the outcome is read from the board, the
// notice, the game mode and the global isMultiplayer. That global and the managers outlive a
// screen, so a test that plays two situations resets the process state in between. The last test
// uses a live server process and kills it in mid-match.
class GameSceneOnline : public ScreenTest {
  protected:
    // The game screen of a match this side created (plays X) or joined (plays O), started the way
    // the main menu hands a formed match over. The network is refused first, so the screen's own
    // passes see no connection change.
    gui::GameScene* startMatch(bool created) {
        refuseConnection();
        // Both flags must be set before the screen starts, because it takes its side from them:
        // roomCreated true gives player 1 with X, false gives player 2 with O.
        NetworkManager::getInstance()->roomCreated = created;
        NetworkManager::getInstance()->matchReady = true;
        return startGameScene(core::TWO_PLAYER);
    }
    // Looks only among the screen's direct children and expects a text node there.
    std::string label(const gui::GameScene& screen, const std::string& name) const {
        return dynamic_cast<engine::Text*>(screen.getChildByName(name))->getString();
    }
    // For events that carry no data; the report of players in a room needs a count and goes
    // through postJoinedRoom.
    void post(const char* name) { core::EventUtils::dispatchEvent(name); }
    // The two-player menu's button (the layout's placeholder of the same name is a plain node).
    static engine::Button* offlineButton(const gui::GameScene& screen) {
        // Looks exactly two levels down. The cast is what tells the real button from the
        // placeholder, and nullptr comes back if no such button has been built.
        for (engine::Node* child : screen.getChildren()) {
            for (engine::Node* grandchild : child->getChildren()) {
                auto* button = dynamic_cast<engine::Button*>(grandchild);
                if (button != nullptr && button->getName() == gui::GUIIDs::BTN_OFFLINE)
                    return button;
            }
        }
        return nullptr;
    }
    // The event carries the address of this parameter, so the count can be read only while the
    // dispatch is running.
    void postJoinedRoom(int players) {
        director->getEventDispatcher().dispatchCustomEvent(core::Events::EVENT_ON_JOINED_ROOM,
                                                           &players);
    }
};

TEST_F(GameSceneOnline, TheCreatorPlaysXAndMovesFirstTheJoinerPlaysO) {
    struct Case {
        bool created;
        int index;
        const char* underX;
        const char* underO;
        bool mayTouchFirst;
    };
    // The creator is player 1 and may open in cell 4 at once. The joiner is player 2, so the same
    // tap must leave the board empty until X has moved.
    for (const Case& c :
         {Case{true, 1, "You", "Opponent", true}, Case{false, 2, "Opponent", "You", false}}) {
        SCOPED_TRACE(c.created ? "creator" : "joiner");
        gui::GameScene* screen = startMatch(c.created);
        EXPECT_TRUE(isMultiplayer);
        EXPECT_EQ(multiplayerPlayerIndex, c.index);
        EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::ONLINE);
        EXPECT_EQ(label(*screen, "lblX"), c.underX);
        EXPECT_EQ(label(*screen, "lblO"), c.underO);
        EXPECT_EQ(label(*screen, "lblPlayersPopUp"), "Online game joined. ENJOY!!");
        tap(cellCentre(4));
        EXPECT_EQ(cellsOf(*screen), c.mayTouchFirst ? "....X...." : ".........");
        // Without this the joiner's pass would begin with the match state left by the creator's.
        resetProcessState();
    }
}

TEST_F(GameSceneOnline, TheOpponentLeavingShowsTheNoticeAndATouchStartsAnEasyGame) {
    gui::GameScene* screen = startMatch(true);
    // A win and a piece on the board give the later checks for zero and for an empty board
    // something to detect.
    GameStateManager::getInstance()->setPlayerOneWins(2);
    tap(cellCentre(4));
    stepSeconds(0.4);
    post(core::Events::EVENT_ROOM_LEFT);
    EXPECT_FALSE(isMultiplayer);
    EXPECT_TRUE(screen->isDisconnectNoticeShown());
    EXPECT_FALSE(NetworkManager::getInstance()->roomCreated);
    // The same cell is tapped twice in this test: the first touch is used up by the notice and
    // starts the new game, and only the second places X there.
    tap(cellCentre(0));
    EXPECT_FALSE(screen->isDisconnectNoticeShown());
    EXPECT_EQ(cellsOf(*screen), ".........") << "the touch only dismisses the notice";
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::SINGLE_PLAYER);
    EXPECT_EQ(GameStateManager::getInstance()->getAiMode(), core::EASY);
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 0);
    tap(cellCentre(0));
    EXPECT_EQ(cellsOf(*screen), "X........");
}

TEST_F(GameSceneOnline, StrayRoomEventsNeverTouchAGameAgainstTheComputer) {
    refuseConnection();
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    GameStateManager::getInstance()->setPlayerOneWins(3);
    tap(cellCentre(4));
    const std::string before = cellsOf(*screen);
    // No match is running, so the event must not raise the notice, clear the wins or empty the
    // board.
    post(core::Events::EVENT_ROOM_LEFT);
    EXPECT_FALSE(screen->isDisconnectNoticeShown());
    tap(cellCentre(0));
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 3);
    EXPECT_NE(cellsOf(*screen), ".........");
    // Only cell 4 is compared, because the computer may have added a piece elsewhere by now.
    EXPECT_EQ(cellsOf(*screen).substr(4, 1), before.substr(4, 1));
}

TEST_F(GameSceneOnline, ALateTwoPlayersReportNeverRestartsARunningMatch) {
    gui::GameScene* screen = startMatch(true);
    tap(cellCentre(4));
    ASSERT_EQ(cellsOf(*screen), "....X....");
    // In a game against the computer this same report starts a match. Here one is already running,
    // and a restart would show as an empty board with player 1 to move.
    postJoinedRoom(2);
    EXPECT_EQ(cellsOf(*screen), "....X....");
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 2);
}

TEST_F(GameSceneOnline, ThePauseButtonAsksAndAConfirmationLeavesOnceAndFallsBackToTheComputer) {
    gui::GameScene* screen = startMatch(true);
    tapNode(findByName("pauseButton"));
    step();
    EXPECT_EQ(find<PauseMenu>(), nullptr) << "no pause menu during an online match";
    ASSERT_NE(screen->getMpExitPopUp(), nullptr);
    // The dialog remembers what asked for it: 3 after the pause button, 2 after the two-player
    // choice in the menu.
    EXPECT_EQ(screen->getPendingMpExitAction(), 3);
    tapNode(findByName(gui::GUIIDs::BTN_ACCEPT_GAMEEXIT_POPUP));
    EXPECT_EQ(screen->getMpExitPopUp(), nullptr);
    EXPECT_FALSE(isMultiplayer);
    EXPECT_TRUE(screen->isDisconnectNoticeShown());
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::SINGLE_PLAYER);
    // The first tap dismisses the notice, the second plays into the new game.
    tap(cellCentre(0));
    tap(cellCentre(0));
    EXPECT_EQ(cellsOf(*screen), "X........");
}

TEST_F(GameSceneOnline, DecliningTheTwoPlayerChoiceLeavesTheMatchUntouched) {
    // A match that a game against the computer turned into (its screen has the arrow): the room
    // this side created reports its second player.
    refuseConnection();
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    // Set after the screen has started, so that it begins as a game against the computer and only
    // the report of two players turns it into a match.
    NetworkManager::getInstance()->roomCreated = true;
    postJoinedRoom(2);
    ASSERT_TRUE(isMultiplayer);
    GameStateManager::getInstance()->setPlayerOneWins(1);
    tap(cellCentre(4));
    stepSeconds(1.0);
    tapNode(findByName("btnArrow"));
    stepSeconds(0.5);
    // The name alone could find the layout's placeholder, hence the search by type.
    tapNode(offlineButton(*screen));
    ASSERT_NE(screen->getMpExitPopUp(), nullptr);
    EXPECT_EQ(screen->getPendingMpExitAction(), 2);
    // The choice is only pending while the dialog is open: mode, board and wins must stay as they
    // were until it is confirmed.
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::ONLINE);
    EXPECT_EQ(cellsOf(*screen), "....X....");
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 1);
    tapNode(findByName(gui::GUIIDs::BTN_DECLINE_GAMEEXIT_POPUP));
    EXPECT_EQ(screen->getMpExitPopUp(), nullptr);
    EXPECT_TRUE(isMultiplayer);
    EXPECT_EQ(cellsOf(*screen), "....X....");
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::ONLINE);
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 1);
}

TEST_F(GameSceneOnline, GoingToTheBackgroundLeavesTheMatchButNotAGameAgainstTheComputer) {
    gui::GameScene* screen = startMatch(true);
    post(core::Events::APP_ENTER_BACKGROUND);
    EXPECT_FALSE(isMultiplayer);
    EXPECT_TRUE(screen->isDisconnectNoticeShown());
    // Ends the first half, so that the game against the computer does not inherit the match.
    resetProcessState();

    refuseConnection();
    gui::GameScene* offline = startGameScene(core::SINGLE_PLAYER);
    tap(cellCentre(4));
    post(core::Events::APP_ENTER_BACKGROUND);
    EXPECT_FALSE(offline->isDisconnectNoticeShown());
    EXPECT_EQ(cellsOf(*offline).substr(4, 1), "X");
}

TEST_F(GameSceneOnline, TheBackKeyClosesTheOnlineExitDialogAndOpensTheExitDialog) {
    gui::GameScene* screen = startMatch(true);
    tapNode(findByName("pauseButton"));
    ASSERT_NE(screen->getMpExitPopUp(), nullptr);
    // One press does both: it closes the online dialog without accepting it, so the match stays
    // alive, and opens the general exit dialog.
    backKey();
    EXPECT_EQ(screen->getMpExitPopUp(), nullptr);
    EXPECT_NE(screen->getGameExitPopUp(), nullptr);
    EXPECT_TRUE(isMultiplayer) << "the match goes on";
}

#ifdef TRELLINE_SERVER
TEST_F(GameSceneOnline, AConnectionLostDuringAMatchEndsItWithTheNotice) {
    refuseConnection();
    auto server = std::make_unique<LiveServer>();
    NetworkManager* network = NetworkManager::getInstance();
    network->connect();
    // Joining needs an established connection, so each state is awaited before the next request is
    // made.
    ASSERT_TRUE(networkPassesUntil(CONNECTED));
    network->joinOrCreateRoom("");
    ASSERT_TRUE(networkPassesUntil(JOINED));
    // Nobody else joins this room, so the match is declared ready by hand before the screen
    // starts.
    network->matchReady = true;
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    ASSERT_TRUE(isMultiplayer);
    // SIGKILL cannot be caught, so the server has no chance to say goodbye; the client has to
    // notice the broken connection by itself.
    server->process().signal(SIGKILL);
    server->process().waitForExit(std::chrono::seconds(10));
    // Each pass steps the screen, since it is the screen's own passes that notice the lost
    // connection and end the match.
    ASSERT_TRUE(passUntil([] { return !isMultiplayer; }, [this] { step(); }))
        << "state " << network->getState();
    EXPECT_TRUE(screen->isDisconnectNoticeShown());
    tap(cellCentre(0));
    tap(cellCentre(0));
    EXPECT_EQ(cellsOf(*screen), "X........") << "a game against the computer follows";
    server.reset();
}
#endif

}  // namespace
}  // namespace screentest

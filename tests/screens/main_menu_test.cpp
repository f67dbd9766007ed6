// The main menu on the headless backend: its buttons and their ways into the game screen, the
// connection line and the online button following the network state, reconnecting after a failed
// connection (against the refusing port and against a real trelline-server), the search pop-up's
// events, and the exit question on the back key.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NetworkManager.h"
#include "app/GameApp.h"
#include "core/Events.h"
#include "core/GameStateManager.h"
#include "core/Keys.h"
#include "engine/draw_list.h"
#include "engine/key_value_store.h"
#include "engine/sprite.h"
#include "game_scene_support.h"
#include "gui/GameExitPopUp.h"
#include "gui/GameScene.h"
#include "gui/MainMenuScene.h"
#include "gui/MultiplayerSearchPopup.h"
#include "live_server.h"
#include "screens_test_support.h"
#include "trelline/photon/ServerUrl.h"

namespace {

using screentest::CaseName;
using screentest::ScreenTest;

// The client is one shared instance, so its state and its flags outlive a test. Tests that depend
// on a known state call refuseConnection() first, and those that depend on a flag set it
// themselves.
NetworkManager* network() {
    return NetworkManager::getInstance();
}

// The frame of a widget as it would be drawn now, in its current state.
std::string drawnFrame(const engine::Node* node) {
    // The node draws into a list of its own, so reading its look needs no frame and changes
    // nothing on the backend. Only the first item counts: a button puts its background there. A
    // node that draws nothing gives an empty string.
    engine::DrawList list;
    node->draw(list, node->nodeToWorldTransform(), 255);
    return list.items().empty() ? std::string() : list.items().front().frame;
}

// Touches are given in world coordinates, so the middle of the node's own box is converted: a
// widget of 100 x 40 gives the local point (50, 20), then its place in the world.
engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
}

// Common ground for the menu's tests. showMenu() suits a test that only needs the menu on screen,
// enterMenuNow() one that must see what entering itself did. The helpers act either at once
// (click, post, postJoinedRoom) or by running frames (framesUntil, framesUntilState), and a test
// picks by whether it wants to look before or after a pending scene change.
class MainMenuTest : public ScreenTest {
  protected:
    // The menu as the running scene, entered in a frame that advances no time.
    MainMenuScene* showMenu() {
        // The scene only takes over in a frame, so one is run before menu() can find it. It is 0 s
        // long so that it adds nothing to the reconnect timer.
        director->runWithScene(MainMenuScene::createScene());
        director->runFrame(0.0);
        return menu();
    }

    // The menu added to a running scene: it enters at once, before the online client has had a
    // pass, so what entering asked of the client can be read before the client answers.
    MainMenuScene* enterMenuNow() {
        engine::Scene* holder = engine::Scene::create();
        director->runWithScene(holder);
        // The holder must already be running when the menu is added below, otherwise the menu
        // would enter together with the holder inside a frame and the client could have had its
        // pass.
        director->runFrame(0.0);
        MainMenuScene* entered = MainMenuScene::create();
        holder->addChild(entered);
        return entered;
    }

    // Looked up afresh at each call, and null once another scene has replaced the menu. button()
    // and the chained calls in the tests dereference the result, so they belong before the frame
    // that applies a scene change.
    [[nodiscard]] MainMenuScene* menu() const { return find<MainMenuScene>(); }

    // A touch down and up on the widget's centre, delivered at once rather than with the next
    // frame, so what the click did can be read before a scene change it asked for is applied.
    void click(const engine::Node* node) {
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded and the test goes on without the click.
        ASSERT_NE(node, nullptr);
        // The centre is taken once, before the press, because a pressed button is drawn at 0.9 of
        // its size.
        const engine::Vec2 centre = centreOf(node);
        // The same touch number in both calls makes them one click. It differs from the numbers
        // used by tests that send their own touches (3, 4 and 5).
        director->getEventDispatcher().handleTouchBegan(9, centre);
        director->getEventDispatcher().handleTouchEnded(9, centre);
    }

    // Searches the menu's direct children only and returns the first with exactly this title, or
    // null. A button inside a pop-up is therefore not found here.
    [[nodiscard]] engine::Button* button(const std::string& title) const {
        for (engine::Node* child : menu()->getChildren()) {
            auto* candidate = dynamic_cast<engine::Button*>(child);
            if (candidate != nullptr && candidate->getTitleText() == title) return candidate;
        }
        return nullptr;
    }

    // Frames that advance no time (the menu drives the client in each) until `done`.
    bool framesUntil(const std::function<bool()>& done) {
        // The condition is tested before the first frame, so no frame runs when it already holds.
        // The wait can take up to 10 s of real time, yet the menu sees 0 s pass and its reconnect
        // timer stands still.
        return screentest::passUntil(done, [this] { director->runFrame(0.0); });
    }
    bool framesUntilState(State wanted) {
        return framesUntil([wanted] { return network()->getState() == wanted; });
    }

    // To be called before a LiveServer is made: the refusal needs the refusing port to be the
    // address in force, and the server's constructor replaces that address. Afterwards the client
    // rests in DISCONNECTING, so the next connection can only come from what the test does.
    static void refuseConnection() {
        ASSERT_TRUE(screentest::refuseConnection()) << "state " << network()->getState();
    }

    void postJoinedRoom(int playersInRoom) {
        // The event carries a pointer to the parameter, which lives only until this call returns.
        // That is enough because listeners run inside the dispatch, which is also why tests can
        // check the outcome on the very next line.
        director->getEventDispatcher().dispatchCustomEvent(core::Events::EVENT_ON_JOINED_ROOM,
                                                           &playersInRoom);
    }
    void post(const char* name) { director->getEventDispatcher().dispatchCustomEvent(name); }
};

#ifdef TRELLINE_SERVER
using screentest::LiveServer;
// Does nothing when the server is built in, but leaves a valid statement, so each test can open
// with the same line in both builds.
#define REQUIRE_SERVER() (void)0
#else
// GTEST_SKIP returns from the function it stands in, so the macro has to be used in the test body
// itself; inside a helper it would end only the helper. The rest of such a test is compiled only
// with the server.
#define REQUIRE_SERVER() GTEST_SKIP() << "built without trelline-server"
#endif

// --- entering -----------------------------------------------------------------------------------

struct EntryCase {
    std::string name;
    bool connectedFlag;
    // Read before the client has had a pass, so it shows what entering asked for, not how the
    // attempt ended.
    State stateAfterEntry;
};

class MainMenuEntry : public MainMenuTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MainMenuEntry, ConnectsOnEntryOnlyWhenNotConnected) {
    refuseConnection();
    // Only the flag differs between the cases; the client's real state is DISCONNECTING in both.
    // The test thus shows that entry decides by the flag and not by the state.
    network()->connected = GetParam().connectedFlag;
    enterMenuNow();
    EXPECT_EQ(network()->getState(), GetParam().stateAfterEntry);
}

// CONNECTING can only come from a connect made on entry. DISCONNECTING in the second row is simply
// the state refuseConnection() left, so it means that entry asked for nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MainMenuEntry,
                         ::testing::Values(EntryCase{"NotConnected", false, CONNECTING},
                                           EntryCase{"AlreadyConnected", true, DISCONNECTING}),
                         CaseName{});

TEST_F(MainMenuTest, EntryWhileNotConnectedReachesTheServerOnceAndEnablesOnlineMode) {
    REQUIRE_SERVER();
#ifdef TRELLINE_SERVER
    refuseConnection();
    // Made after the refusal and before the menu, so the menu's entry is the first connection this
    // server can see. Being a local, it disconnects the client and restores the address when the
    // test body ends.
    LiveServer server;
    MainMenuScene* shown = showMenu();
    ASSERT_TRUE(framesUntilState(CONNECTED)) << "state " << network()->getState();
    // Further frames while connected give a menu that connects more than once the chance to show
    // it in the count below.
    step(30);
    // The wait ends as soon as one connection is logged, but the full count is returned, so a
    // second one already in the log makes this fail too.
    EXPECT_EQ(server.connectionsOnce(1), 1);
    EXPECT_TRUE(network()->connected) << "EVENT_ON_CONNECTED reached the menu";
    EXPECT_TRUE(shown->getOnlineButton()->isEnabled());
    EXPECT_EQ(drawnFrame(shown->getOnlineButton()), "onlineButton.png");
    EXPECT_EQ(shown->getConnectionText()->getString(), "connected successfully!");
#endif
}

TEST_F(MainMenuTest, EntryResetsTheReconnectTimerAndFillsTheMenu) {
    MainMenuScene* shown = showMenu();
    EXPECT_EQ(shown->getReconnectTimer(), 0.0f);
    EXPECT_NE(button("1 Player"), nullptr);
    EXPECT_NE(button("2 Player"), nullptr);
    // Same object, not just an equal title: the accessor and the search through the children must
    // lead to one button.
    EXPECT_EQ(shown->getOnlineButton(), button("Online Mode"));
    EXPECT_EQ(shown->getSearchPopup(), nullptr);
    EXPECT_EQ(shown->getExitPopUp(), nullptr);
}

// --- online button and connection line ----------------------------------------------------------

TEST_F(MainMenuTest, OnlineButtonIsDisabledOnceAndStaysSoWhileNotConnected) {
    refuseConnection();
    MainMenuScene* shown = showMenu();
    // The menu looks at the client's state in these frames again and again, while the answer stays
    // "not connected". The switch count below would grow with the frames if the button were set
    // each time instead of only on a change.
    step(120);
    EXPECT_FALSE(shown->getOnlineButton()->isEnabled());
    EXPECT_EQ(shown->getOnlineButtonSwitches(), 1) << "disabled once, then left alone";
    EXPECT_EQ(drawnFrame(shown->getOnlineButton()), "onlineButton_gray.png");
}

TEST_F(MainMenuTest, ConnectionLineShowsTheStateNameOfEveryFrame) {
    refuseConnection();
    MainMenuScene* shown = showMenu();
    engine::Text* line = shown->getConnectionText();
    for (int frame = 0; frame < 20; ++frame) {
        director->runFrame(0.0);
        // Holds only if the menu writes the line after the client's pass in the same frame.
        // Written before it, the line would show the previous state in the frame where the state
        // changes.
        EXPECT_EQ(line->getString(), getStateName(network()->getState()));
    }
    // The loop above may end while the attempt is still under way, so the refusal is waited for
    // before its fixed text is compared. The extra frame after it lets the line settle.
    ASSERT_TRUE(framesUntilState(DISCONNECTING));
    director->runFrame(0.0);
    EXPECT_EQ(line->getString(), "oops! can't contact server");
    EXPECT_EQ(line->getFontName(), "CoveredByYourGrace.ttf");
    EXPECT_EQ(line->getFontSize(), 24.0f);
    EXPECT_EQ(line->getPosition().x, 240.0f);
    EXPECT_EQ(line->getPosition().y, 80.0f);
    EXPECT_EQ(line->getLocalZOrder(), 2);
}

TEST_F(MainMenuTest, OnlineButtonFollowsTheStateOfARealServer) {
    REQUIRE_SERVER();
#ifdef TRELLINE_SERVER
    refuseConnection();
    LiveServer server;
    MainMenuScene* shown = showMenu();
    engine::Button* online = shown->getOnlineButton();
    engine::Text* line = shown->getConnectionText();
    EXPECT_FALSE(online->isEnabled());
    ASSERT_TRUE(framesUntilState(CONNECTED));
    director->runFrame(0.0);
    EXPECT_TRUE(online->isEnabled());
    step(60);
    // The 60 frames spent connected must add no switch: the count stays at one for the entry and
    // one for the connection.
    EXPECT_EQ(shown->getOnlineButtonSwitches(), 2) << "disabled on entry, enabled when connected";

    network()->joinOrCreateRoom("");
    // The request changes the state at once, with no frame between, so JOINING is certain to be
    // seen before the server can answer.
    ASSERT_EQ(network()->getState(), JOINING);
    ASSERT_TRUE(framesUntilState(JOINED));
    EXPECT_FALSE(online->isEnabled());
    EXPECT_EQ(line->getString(), "joined the lobby! waiting for other player");

    network()->leaveRoom();
    ASSERT_TRUE(framesUntilState(CONNECTED));
    director->runFrame(0.0);
    EXPECT_TRUE(online->isEnabled());

    network()->disconnect();
    ASSERT_TRUE(framesUntilState(DISCONNECTED));
    EXPECT_FALSE(network()->connected) << "EVENT_ON_DISCONNECTED reached the menu";
    EXPECT_FALSE(online->isEnabled());
    EXPECT_EQ(line->getString(), "disconnected! trying to reconnect..");
    // Five switches in order: off on entry, on when connected, off for joining, on after leaving
    // the room, off when disconnected. Passing from JOINING to JOINED adds none because the button
    // is already off.
    EXPECT_EQ(shown->getOnlineButtonSwitches(), 5);
#endif
}

// --- reconnecting -------------------------------------------------------------------------------

// After the menu's entry connect has failed, more than 2.0 s in the failed state connect again:
// two frames of 1 s (exactly 2.0 s) do not, a frame after that does, and the count starts again.
TEST_F(MainMenuTest, RefusedConnectionIsTriedAgainAfterMoreThanTwoSeconds) {
    refuseConnection();
    MainMenuScene* shown = showMenu();
    // The second round starts from a refusal that followed a reconnect, not from the entry
    // connect, and so proves that the timer was really cleared and counts the full time again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_TRUE(framesUntilState(DISCONNECTING));
        // Still zero although real time has passed in the wait, since framesUntilState() runs
        // frames of 0 s.
        EXPECT_EQ(shown->getReconnectTimer(), 0.0f);
        // 1.0 and 2.0 are exact in floating point, so two frames land exactly on the limit and
        // tell "more than" from "at least". The frame of 0.01 s below brings the timer to about
        // 2.01, which is over it.
        director->runFrame(1.0);
        director->runFrame(1.0);
        EXPECT_EQ(network()->getState(), DISCONNECTING) << "exactly 2.0 s does not reconnect";
        EXPECT_EQ(shown->getReconnectTimer(), 2.0f);
        director->runFrame(0.01);
        EXPECT_EQ(network()->getState(), CONNECTING);
        EXPECT_EQ(shown->getReconnectTimer(), 0.0f);
    }
}

TEST_F(MainMenuTest, DroppedConnectionToARealServerIsMadeAgainAfterMoreThanTwoSeconds) {
    REQUIRE_SERVER();
#ifdef TRELLINE_SERVER
    refuseConnection();
    LiveServer server;
    MainMenuScene* shown = showMenu();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_TRUE(framesUntilState(CONNECTED));
        EXPECT_TRUE(network()->connected);
        // Here the connection is ended from the client's side after it had succeeded, so the wait
        // is counted in DISCONNECTED, whereas a refused attempt is counted in DISCONNECTING. The
        // limit is the same for both.
        network()->disconnect();
        ASSERT_TRUE(framesUntilState(DISCONNECTED));
        EXPECT_FALSE(network()->connected);
        EXPECT_EQ(shown->getReconnectTimer(), 0.0f);
        director->runFrame(1.0);
        director->runFrame(1.0);
        EXPECT_EQ(network()->getState(), DISCONNECTED) << "exactly 2.0 s does not reconnect";
        director->runFrame(0.01);
        EXPECT_EQ(network()->getState(), CONNECTING);
        EXPECT_EQ(shown->getReconnectTimer(), 0.0f);
    }
    // The last round ends with the client still connecting, so this must finish before the server
    // can have logged it.
    ASSERT_TRUE(framesUntilState(CONNECTED));
    // One connection from the menu's entry and one from each of the two rounds.
    EXPECT_EQ(server.connectionsOnce(3), 3);
#endif
}

// --- buttons ------------------------------------------------------------------------------------

struct ButtonCase {
    std::string name;
    core::THEME_TYPE theme;
    std::string title;
    // Frame names expected in the three states. Where a theme has a single picture for a button,
    // the same name stands three times.
    std::string normal, pressed, disabled;
    engine::Vec2 offset;  // from (240, the button's row)
    int row;              // 0 top
};

class MainMenuButtons : public MainMenuTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainMenuButtons, TitleTexturesAndPlaceFollowTheTheme) {
    const ButtonCase& c = GetParam();
    // Set before the menu is made, because the menu takes its pictures and offsets from the theme
    // in force while it is built.
    GameStateManager::getInstance()->setCurrentThemeType(c.theme);
    showMenu();
    engine::Button* tested = button(c.title);
    ASSERT_NE(tested, nullptr);

    engine::Text* title = tested->getTitleRenderer();
    EXPECT_EQ(title->getFontName(), "CoveredByYourGrace.ttf");
    EXPECT_EQ(title->getFontSize(), 28.0f);
    EXPECT_EQ(title->getTextColor().r, 0);
    EXPECT_EQ(title->getTextColor().g, 0);
    EXPECT_EQ(title->getTextColor().b, 0);

    // The online button is off without a connection, so it is switched on by hand. No frame runs
    // from here to the last check, so the menu cannot set it back in between.
    tested->setEnabled(true);
    EXPECT_EQ(drawnFrame(tested), c.normal);
    const engine::Vec2 centre = centreOf(tested);
    director->getEventDispatcher().handleTouchBegan(5, centre);
    EXPECT_EQ(drawnFrame(tested), c.pressed);
    EXPECT_FLOAT_EQ(tested->getScale(), 0.9f) << "the press zooms by -0.1";
    // Cancelled rather than ended: the press is let go without counting as a click, so no scene
    // change or pop-up follows.
    director->getEventDispatcher().handleTouchCancelled(5);
    tested->setEnabled(false);
    EXPECT_EQ(drawnFrame(tested), c.disabled);

    // Rows from the visible height: the first at 800 / 1.8, each next one lower by 80 and the
    // height of the button above.
    engine::SpriteFrameCache& frames = director->getSpriteFrameCache();
    // Frames of the buttons standing above the tested one, from the top. A button in row 2 needs
    // both entries, one in row 0 none.
    std::vector<std::string> above = {"singlePlayerButton.png", "twoPlayerButton.png"};
    if (c.theme == core::NEON) above = {"Large_Button.png", "Large_Button.png"};
    double rowY = 800.0 / 1.8;
    for (int r = 0; r < c.row; ++r) {
        // Row 0 stays at 800 / 1.8, about 444.44. Row 1 is that less 80 and the first button's
        // height, row 2 the same again with the second height. Heights come from the loaded
        // sheets, so a changed picture moves the expected place with it.
        rowY -= 80.0 + static_cast<double>(
                           frames.getFrame(above[static_cast<std::size_t>(r)])->size().height);
    }
    // The theme's offset is added last: the neon "1 Player" button stands at x = 240 - 50 = 190
    // and y = 444.44 - 10 = 434.44.
    EXPECT_FLOAT_EQ(tested->getPosition().x, 240.0f + c.offset.x);
    // The expected value is summed in double and the position is held in float, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(tested->getPosition().y, static_cast<float>(rowY) + c.offset.y, 1e-3);
}

// Only the chalk online button has a picture of its own for the disabled state; the neon rows
// expect one frame for everything and differ from each other by offset and row.
INSTANTIATE_TEST_SUITE_P(Cases, MainMenuButtons,
                         ::testing::Values(ButtonCase{"ChalkSinglePlayer",
                                                      core::CHALK,
                                                      "1 Player",
                                                      "singlePlayerButton.png",
                                                      "singlePlayerButton.png",
                                                      "singlePlayerButton.png",
                                                      {0, 0},
                                                      0},
                                           ButtonCase{"ChalkTwoPlayer",
                                                      core::CHALK,
                                                      "2 Player",
                                                      "twoPlayerButton.png",
                                                      "twoPlayerButton.png",
                                                      "twoPlayerButton.png",
                                                      {0, 0},
                                                      1},
                                           ButtonCase{"ChalkOnline",
                                                      core::CHALK,
                                                      "Online Mode",
                                                      "onlineButton.png",
                                                      "onlineButton.png",
                                                      "onlineButton_gray.png",
                                                      {0, 0},
                                                      2},
                                           ButtonCase{"NeonSinglePlayer",
                                                      core::NEON,
                                                      "1 Player",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      {-50, -10},
                                                      0},
                                           ButtonCase{"NeonTwoPlayer",
                                                      core::NEON,
                                                      "2 Player",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      {-50, 10},
                                                      1},
                                           ButtonCase{"NeonOnline",
                                                      core::NEON,
                                                      "Online Mode",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      "Large_Button.png",
                                                      {-10, 0},
                                                      2}),
                         CaseName{});

struct ThemeCase {
    std::string name;
    core::THEME_TYPE theme;
    std::string background;
    // Like the background, compared with the end of the picture's path, so the folder it was
    // loaded from does not matter.
    std::string titleSheet;
};

class MainMenuTheme : public MainMenuTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(MainMenuTheme, BackgroundAndTitleComeFromTheThemesSheets) {
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    showMenu();
    step(1);
    const auto& items = backend->lastFrame().items();
    ASSERT_FALSE(items.empty());
    // Items are listed in drawing order, so the first is the one behind all others, which has to
    // be the background. It is centred at (240, 400).
    const engine::DrawItem& back = items.front();
    EXPECT_TRUE(back.picture.ends_with(GetParam().background)) << back.picture;
    EXPECT_EQ(back.position.x, 240.0f);
    EXPECT_EQ(back.position.y, 400.0f);
    const engine::DrawItem* title = nullptr;
    for (const engine::DrawItem& item : items)
        if (item.frame == "Title.png") title = &item;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->picture.ends_with(GetParam().titleSheet)) << title->picture;
    EXPECT_FLOAT_EQ(title->position.x, 240.0f);
    // 800 / 1.1 is about 727.27.
    EXPECT_FLOAT_EQ(title->position.y, static_cast<float>(800.0 / 1.1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuTheme,
    ::testing::Values(ThemeCase{"Chalk", core::CHALK, "chalk_background.jpg", "chalk_MainMenu.png"},
                      ThemeCase{"Neon", core::NEON, "neon_background.jpg", "neon_MainMenu.png"}),
    CaseName{});

TEST_F(MainMenuTest, SinglePlayerRestoresTheSavedBoardOnTheGameScreenInModeZero) {
    GameStateManager* state = GameStateManager::getInstance();
    // The opposite of the expected mode, so that SINGLE_PLAYER at the end can only come from the
    // button.
    state->setCurrentGameMode(core::TWO_PLAYER);
    state->setSavedLevel(screentest::boardOf("X...O...."));
    state->setSavedPlayerIndex(1);
    showMenu();
    // Drops the sounds made so far, so that the list compared below holds the click's alone.
    clearAudio();
    click(button("1 Player"));
    // Read before the frame that brings in the game screen: this is the request the menu leaves
    // for it, and the restored board below is its effect.
    EXPECT_TRUE(state->restoreSavedLevel);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    step(1);
    gui::GameScene* game = gameScene();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(state->getCurrentGameMode(), core::SINGLE_PLAYER);
    EXPECT_EQ(screentest::cellsOf(*game), "X...O....");
}

TEST_F(MainMenuTest, TwoPlayerOpensTheGameScreenInModeOneWithAFreshBoard) {
    GameStateManager* state = GameStateManager::getInstance();
    // A saved board is there on purpose: the empty cells at the end show that it was passed over,
    // not that there was nothing to restore.
    state->setSavedLevel(screentest::boardOf("X...O...."));
    showMenu();
    clearAudio();
    click(button("2 Player"));
    EXPECT_FALSE(state->restoreSavedLevel);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    step(1);
    gui::GameScene* game = gameScene();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(state->getCurrentGameMode(), core::TWO_PLAYER);
    EXPECT_EQ(screentest::cellsOf(*game), ".........");
}

TEST_F(MainMenuTest, OnlineButtonOpensOneSearchPopUpEvenOnADoubleTap) {
    showMenu();
    engine::Button* online = menu()->getOnlineButton();
    // Without a connection the button would ignore the touches. No frame runs before them, so the
    // menu does not switch it off again.
    online->setEnabled(true);
    clearAudio();
    // Two complete taps with different touch numbers and no frame between, so the second arrives
    // when the pop-up has just been opened.
    for (int touch = 3; touch < 5; ++touch) {
        director->getEventDispatcher().handleTouchBegan(touch, centreOf(online));
        director->getEventDispatcher().handleTouchEnded(touch, centreOf(online));
    }
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    ASSERT_NE(menu()->getSearchPopup(), nullptr);
    int popUps = 0;
    // The children are counted because getSearchPopup() gives one pop-up only and would not reveal
    // a second one left in the tree.
    for (const engine::Node* child : menu()->getChildren()) {
        if (dynamic_cast<const MultiplayerSearchPopup*>(child) != nullptr) ++popUps;
    }
    EXPECT_EQ(popUps, 1);
    step(1);
    EXPECT_NE(menu(), nullptr) << "the menu stays under the pop-up";
}

TEST_F(MainMenuTest, TapsInTheFrameOfTheFirstStartNoSecondTransition) {
    showMenu();
    clearAudio();
    const engine::Vec2 single = centreOf(button("1 Player"));
    // Unlike click(), these taps are held by the backend and come in together with the next frame,
    // before the scene change asked for by the first is applied. The last one aims at the other
    // button, so a wrong winner would show in the mode.
    backend->tap(single);
    backend->tap(single);
    backend->tap(centreOf(button("2 Player")));
    step(1);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::SINGLE_PLAYER);
}

TEST_F(MainMenuTest, ClicksWhileTheMenuIsLeavingDoNothing) {
    showMenu();
    clearAudio();
    // Leaves the scene change pending: the menu is still the running scene, so its buttons can be
    // found and clicked again below. The key press comes last, since the game screen is already up
    // once it has been handled.
    click(button("1 Player"));
    ASSERT_TRUE(menu()->isLeaving());
    click(button("1 Player"));
    click(button("2 Player"));
    backKey();  // the back key as well: no exit question on the way out
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::SINGLE_PLAYER);
    EXPECT_EQ(find<GameExitPopUp>(), nullptr);
}

TEST_F(MainMenuTest, TapWhileAnotherSceneChangeIsPendingDoesNothing) {
    showMenu();
    clearAudio();
    GameStateManager::getInstance()->setCurrentGameMode(core::TWO_PLAYER);
    // The change is asked for here and not by the menu, so a mark set by the menu's own click
    // could not hold the tap back. The mode set above and the untouched restore flag show that
    // nothing of the click's work was done.
    director->replaceScene(engine::Scene::create());
    tapNode(button("1 Player"));
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_FALSE(GameStateManager::getInstance()->restoreSavedLevel);
    step(1);
    EXPECT_EQ(gameScene(), nullptr);
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::TWO_PLAYER);
}

// --- the search pop-up's events -----------------------------------------------------------------

TEST_F(MainMenuTest, StartGameWithBotOpensModeZeroWithoutRestoringTheSavedBoard) {
    GameStateManager* state = GameStateManager::getInstance();
    state->setSavedLevel(screentest::boardOf("X...O...."));
    state->setCurrentGameMode(core::TWO_PLAYER);
    showMenu();
    // A bare node serves as the pop-up: the menu only has to hold and remove it, and no real
    // search is started.
    menu()->showSearchPopup(engine::Node::create());
    clearAudio();
    post(core::Events::EVENT_START_GAME_WITH_BOT);
    // This is where the bot match differs from the "1 Player" button: the mode is the same, but
    // the saved board must not come back.
    EXPECT_FALSE(state->restoreSavedLevel);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    step(1);
    gui::GameScene* game = gameScene();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(state->getCurrentGameMode(), core::SINGLE_PLAYER);
    EXPECT_EQ(screentest::cellsOf(*game), ".........");
}

TEST_F(MainMenuTest, SearchCancelledWhileNotInARoomOnlyRemovesThePopup) {
    refuseConnection();
    showMenu();
    engine::Node* popup = engine::Node::create();
    menu()->showSearchPopup(popup);
    ASSERT_EQ(popup->getParent(), menu());
    // Set by hand as a marker. Leaving a room clears it, as SearchCancelledInARoomLeavesIt shows,
    // so finding it still set proves that no leave was made.
    network()->matchReady = true;
    post(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
    EXPECT_EQ(menu()->getSearchPopup(), nullptr);
    // The removed pop-up may no longer exist, so its address is only compared with the children
    // and never followed.
    EXPECT_TRUE(menu()->getChildren().end() ==
                std::find(menu()->getChildren().begin(), menu()->getChildren().end(), popup));
    EXPECT_TRUE(network()->matchReady) << "no room was left";
    EXPECT_FALSE(network()->getNetworkLogic()->cancelJoinRequested);
    post(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);  // with no pop-up: nothing to remove
    EXPECT_EQ(menu()->getSearchPopup(), nullptr);
}

TEST_F(MainMenuTest, SearchCancelledWhileJoiningTakesTheRoomRequestBack) {
    REQUIRE_SERVER();
#ifdef TRELLINE_SERVER
    refuseConnection();
    LiveServer server;
    showMenu();
    ASSERT_TRUE(framesUntilState(CONNECTED));
    menu()->showSearchPopup(engine::Node::create());
    network()->joinOrCreateRoom("");
    ASSERT_EQ(network()->getState(), JOINING);
    // Posted before any frame, so the server's answer to the join cannot have been handled yet.
    // There is no room to leave at this moment; the wish is kept in cancelJoinRequested and
    // carried out when the answer comes.
    post(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
    EXPECT_TRUE(network()->getNetworkLogic()->cancelJoinRequested);
    EXPECT_EQ(menu()->getSearchPopup(), nullptr);
    ASSERT_TRUE(framesUntilState(CONNECTED)) << "the room made meanwhile is left";
    // The request must not outlive its room, or it would take back the next search as well.
    EXPECT_FALSE(network()->getNetworkLogic()->cancelJoinRequested);
#endif
}

TEST_F(MainMenuTest, SearchCancelledInARoomLeavesIt) {
    REQUIRE_SERVER();
#ifdef TRELLINE_SERVER
    refuseConnection();
    LiveServer server;
    showMenu();
    ASSERT_TRUE(framesUntilState(CONNECTED));
    menu()->showSearchPopup(engine::Node::create());
    network()->joinOrCreateRoom("");
    ASSERT_TRUE(framesUntilState(JOINED));
    EXPECT_NE(menu()->getSearchPopup(), nullptr) << "one player in the room: the search goes on";
    EXPECT_FALSE(director->isInTransition());
    // Only a marker again: one player is in the room, so no match was reported. The cancel must
    // clear it at once, before the server has answered the leave.
    network()->matchReady = true;
    post(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
    EXPECT_FALSE(network()->matchReady);
    // The join is already complete, so the room is left directly and nothing is kept for later.
    EXPECT_FALSE(network()->getNetworkLogic()->cancelJoinRequested);
    EXPECT_EQ(menu()->getSearchPopup(), nullptr);
    ASSERT_TRUE(framesUntilState(CONNECTED)) << "the leave completes";
#endif
}

TEST_F(MainMenuTest, RoomWithOnePlayerKeepsSearching) {
    showMenu();
    engine::Node* popup = engine::Node::create();
    menu()->showSearchPopup(popup);
    clearAudio();
    // The report is posted by hand, so this runs without a server. With one player there is no
    // opponent yet, and the menu must neither change scene nor close the pop-up.
    postJoinedRoom(1);
    EXPECT_FALSE(network()->matchReady);
    EXPECT_FALSE(director->isInTransition());
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_EQ(menu()->getSearchPopup(), popup);
}

TEST_F(MainMenuTest, RoomWithTwoPlayersHandsTheMatchToTheGameScreenInModeOne) {
    showMenu();
    menu()->showSearchPopup(engine::Node::create());
    clearAudio();
    postJoinedRoom(2);
    EXPECT_TRUE(network()->matchReady);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    EXPECT_EQ(GameStateManager::getInstance()->getCurrentGameMode(), core::TWO_PLAYER)
        << "the game screen is made in mode 1";
    EXPECT_TRUE(director->isInTransition());
    // The scene change is still pending, so the menu is there to hear the report a second time.
    postJoinedRoom(2);
    EXPECT_EQ(playedEffects().size(), 1U) << "the second report starts nothing";
    step(1);
    EXPECT_NE(gameScene(), nullptr);
}

struct ConnectionEventCase {
    std::string name;
    const char* event;
    bool flagBefore;
    bool flagAfter;
};

class MainMenuConnectionEvents : public MainMenuTest,
                                 public ::testing::WithParamInterface<ConnectionEventCase> {};

TEST_P(MainMenuConnectionEvents, SetTheConnectedFlag) {
    showMenu();
    // Set after the menu has entered, because entry reads the same flag to decide whether to
    // connect. No frame runs before the event, so only the event can change it.
    network()->connected = GetParam().flagBefore;
    post(GetParam().event);
    EXPECT_EQ(network()->connected, GetParam().flagAfter);
}

// The "Again" rows send an event whose flag value is already in force: it has to be set, not
// toggled.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuConnectionEvents,
    ::testing::Values(
        ConnectionEventCase{"Connected", core::Events::EVENT_ON_CONNECTED, false, true},
        ConnectionEventCase{"ConnectedAgain", core::Events::EVENT_ON_CONNECTED, true, true},
        ConnectionEventCase{"Disconnected", core::Events::EVENT_ON_DISCONNECTED, true, false},
        ConnectionEventCase{"DisconnectedAgain", core::Events::EVENT_ON_DISCONNECTED, false,
                            false}),
    CaseName{});

// --- back key and the exit question -------------------------------------------------------------

TEST_F(MainMenuTest, BackKeyOpensTheExitQuestionAboveTheMenuAndClosesItAgain) {
    showMenu();
    clearAudio();
    backKey();
    auto* question = find<GameExitPopUp>();
    ASSERT_NE(question, nullptr);
    ASSERT_NE(menu()->getExitPopUp(), nullptr);
    EXPECT_EQ(menu()->getExitPopUp()->getLocalZOrder(), MainMenuScene::kExitPopUpZOrder);
    EXPECT_EQ(menu()->getExitPopUp()->getParent(), menu());
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});

    // The click is sent straight to the button's centre and the transition is checked before any
    // frame, so a scene change would show even though it is not applied yet.
    click(button("1 Player"));
    EXPECT_FALSE(director->isInTransition()) << "the menu's buttons wait while it is open";

    backKey();
    EXPECT_EQ(menu()->getExitPopUp(), nullptr);
    EXPECT_EQ(find<GameExitPopUp>(), nullptr);
    // One sound for opening and one for closing; the click in between, which was held back, added
    // none.
    EXPECT_EQ(playedEffects().size(), 2U);
}

TEST_F(MainMenuTest, BackKeyLeavesTheRoomAndOpensNothingWhileSearching) {
    showMenu();
    menu()->showSearchPopup(engine::Node::create());
    // The marker for leaving, as in the cancel tests. No room has been joined here, yet the back
    // key clears it, whereas the cancel event leaves it alone when the client is in no room.
    network()->matchReady = true;
    backKey();
    EXPECT_FALSE(network()->matchReady);
    EXPECT_EQ(menu()->getExitPopUp(), nullptr);
    EXPECT_EQ(find<GameExitPopUp>(), nullptr);
}

TEST_F(MainMenuTest, YesEndsTheProgramAfterSavingTheSettings) {
    GameApp app;
    director->setApplication(&app);
    showMenu();
    GameStateManager::getInstance()->setPlayerOneName("Ada");
    GameStateManager::getInstance()->setSfxEnabled(false);
    backKey();
    ASSERT_NE(find<GameExitPopUp>(), nullptr);
    // Neither the setters nor opening the question may write the file, so whatever is read from it
    // below was saved by the answer "yes".
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    tapNode(findByName("btn_yes"));
    EXPECT_TRUE(director->isEnding());
    // A new store opened on the file, so the values come from disk and not from the manager's
    // memory.
    engine::KeyValueStore saved(settingsFile());
    EXPECT_EQ(saved.getString(core::Keys::KEY_PLAYER_ONE_NAME), "Ada");
    // The fallback is true, so a key that was never written fails the check instead of passing as
    // false.
    EXPECT_FALSE(saved.getBool(core::Keys::KEY_SFX, true));
    director->setApplication(nullptr);
}

TEST_F(MainMenuTest, NoClosesTheQuestionAndTheMenuGoesOn) {
    showMenu();
    backKey();
    ASSERT_NE(find<GameExitPopUp>(), nullptr);
    tapNode(findByName("btn_no"));
    EXPECT_EQ(menu()->getExitPopUp(), nullptr);
    EXPECT_EQ(find<GameExitPopUp>(), nullptr);
    EXPECT_FALSE(director->isEnding());
    // Closing the question must also lift the hold on the menu's buttons, so one of them is
    // followed all the way to the game screen.
    tapNode(button("2 Player"));
    step(1);
    EXPECT_NE(gameScene(), nullptr) << "the buttons answer again";
}

}  // namespace

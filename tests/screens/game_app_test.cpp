// The application object on the headless backend: what start-up leaves behind, the background and
// foreground handlers, and closing the window.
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
#include "engine/file_utils.h"
#include "engine/key_value_store.h"
#include "gui/MainMenuScene.h"
#include "live_server.h"
#include "platform/HostBridge.h"
#include "screens_test_support.h"
#include "trelline/photon/ServerUrl.h"

namespace {

using screentest::CaseName;
using screentest::ScreenTest;

NetworkManager* network() {
    return NetworkManager::getInstance();
}

// Counts the posts of one named event (an unbound listener hears every post).
class EventCount {
  public:
    // The callback captures this, so the address must stay fixed while the listener is registered;
    // that is why copying is deleted below. The name is handed to the dispatcher at construction,
    // so posts made earlier are not counted and a test can pick its starting point by where it
    // declares the counter.
    EventCount(engine::Director& director, const char* name) : director_(director) {
        listener_ = director.getEventDispatcher().addCustomListener(
            name, [this](engine::CustomEvent*) { ++count_; });
    }
    // Uses the director held by reference, which must therefore outlive the counter. In the tests
    // here the counter is a local of the test body, so it is gone before TearDown runs.
    ~EventCount() { director_.getEventDispatcher().removeListener(listener_); }
    EventCount(const EventCount&) = delete;
    EventCount& operator=(const EventCount&) = delete;
    [[nodiscard]] int count() const { return count_; }

  private:
    engine::Director& director_;
    engine::CustomListener* listener_ = nullptr;
    int count_ = 0;
};

// Puts a GameApp on the director of the base fixture. The tests call the app's handlers directly
// or let the backend raise them through a frame.
class GameAppTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        director->setApplication(&app);
    }
    void TearDown() override {
        // Detaches the app before the base tears down, so the director is not left with a pointer
        // to a member that is destroyed along with the fixture.
        director->setApplication(nullptr);
        ScreenTest::TearDown();
    }

    // Stored settings as the previous run left them.
    void storeSettings() {
        // Writes through a second store object on the same file, so the shared instance has to
        // reload before it can see these values. Call this before onLaunched, which is where the
        // game state picks them up.
        engine::KeyValueStore earlier(settingsFile());
        earlier.setBool(core::Keys::KEY_SFX, false);
        earlier.setString(core::Keys::KEY_PLAYER_ONE_NAME, "Ada");
        earlier.setString(core::Keys::KEY_PLAYER_TWO_NAME, "Grace");
        earlier.setString(core::Keys::KEY_FIRST_MOVE, "O");
        engine::KeyValueStore::getInstance()->reload();
    }

    // Frames that advance no time until `done` (the menu drives the client in each).
    bool framesUntil(const std::function<bool()>& done) {
        // A zero time step lets network work progress over as many frames as it needs without
        // moving game time on.
        return screentest::passUntil(done, [this] { director->runFrame(0.0); });
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an app that has not
    // been launched.
    GameApp app;
};

TEST_F(GameAppTest, AsksForEightBitChannelsDepthAndStencilWithoutMultisampling) {
    // Asked without calling onLaunched first: the attributes have to be available before start-up,
    // since a view is opened with them.
    const engine::SurfaceAttributes surface = app.surfaceAttributes();
    EXPECT_EQ(surface.red, 8);
    EXPECT_EQ(surface.green, 8);
    EXPECT_EQ(surface.blue, 8);
    EXPECT_EQ(surface.alpha, 8);
    EXPECT_EQ(surface.depth, 24);
    EXPECT_EQ(surface.stencil, 8);
    EXPECT_EQ(surface.multisampling, 0);
}

TEST_F(GameAppTest, StartUpSetsTheStageAndRunsTheMainMenuWithTheStoredSettings) {
    // These three values differ from what start-up should set, so the checks below can't pass on
    // leftovers. The path "earlier" must survive at the front, which shows that start-up appends
    // "res" and "data" and does not replace the list.
    engine::FileUtils::getInstance()->setSearchPaths({"earlier"});
    director->setDesignResolution(320.0f, 480.0f);
    director->setAnimationInterval(1.0 / 30.0);
    storeSettings();

    ASSERT_TRUE(app.onLaunched());
    const std::vector<std::string> expectedPaths{"earlier", "res", "data"};
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), expectedPaths);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(director->getDesignSize().width, 480.0f);
    EXPECT_EQ(director->getDesignSize().height, 800.0f);

    // Loaded before the first frame, so the menu enters with them.
    EXPECT_EQ(director->frameCount(), 0U);
    GameStateManager* state = GameStateManager::getInstance();
    EXPECT_FALSE(state->isSFXEnabled());
    EXPECT_EQ(state->getPlayerOneName(), "Ada");
    EXPECT_EQ(state->getPlayerTwoName(), "Grace");
    EXPECT_EQ(state->getFirstMove(), "O");

    // The scene is checked after one frame, whereas the settings above had to be in place at frame
    // 0.
    step(1);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(director->getRunningScene()), nullptr);
}

TEST_F(GameAppTest, StartUpKeepsAViewThePlatformMade) {
    ASSERT_TRUE(director->hasView());
    const std::optional<engine::WindowSpec> before = backend->openedWindow();
    ASSERT_TRUE(app.onLaunched());
    ASSERT_TRUE(backend->openedWindow().has_value());
    // Title and width are compared with the values copied before launch; a view reopened by
    // start-up with a different title or width would show here.
    EXPECT_EQ(backend->openedWindow()->title, before->title);
    EXPECT_EQ(backend->openedWindow()->width, before->width);
}

TEST_F(GameAppTest, StartUpOpensTheGamesViewWhenThereIsNone) {
    // A director whose platform has made no view yet.
    director.reset();
    auto headless = std::make_unique<engine::HeadlessBackend>();
    // The raw pointer is taken before ownership moves into the director, because the unique_ptr is
    // empty afterwards. It also replaces the fixture's pointer to the backend of the director just
    // destroyed.
    backend = headless.get();
    director = std::make_unique<engine::Director>(std::move(headless));
    // SetUp registered the app with the old director, so the new one needs it again.
    director->setApplication(&app);
    ASSERT_FALSE(director->hasView());

    ASSERT_TRUE(app.onLaunched());
    ASSERT_TRUE(backend->openedWindow().has_value());
    const engine::WindowSpec& window = *backend->openedWindow();
    EXPECT_EQ(window.title, "Trelline");
    EXPECT_EQ(window.width, 480);
    EXPECT_EQ(window.height, 800);
    EXPECT_EQ(window.zoom, 1.0f);
    EXPECT_EQ(window.surface, app.surfaceAttributes());
}

TEST_F(GameAppTest, BackgroundWithNoConnectionStillMarksTheReconnectSavesAndTellsTheScreens) {
    ASSERT_TRUE(app.onLaunched());
    step(1);
    EventCount background(*director, core::Events::APP_ENTER_BACKGROUND);
    EventCount disconnected(*director, core::Events::EVENT_ON_DISCONNECTED);
    GameStateManager::getInstance()->setPlayerTwoName("Grace");
    GameStateManager::getInstance()->setFirstMove("O");
    // Neither launching nor the setters have written the file, so whatever is read from it below
    // was put there by the background handler.
    ASSERT_FALSE(std::filesystem::exists(settingsFile()));

    app.onEnterBackground();
    EXPECT_EQ(background.count(), 1);
    EXPECT_TRUE(shouldReconnect);
    EXPECT_FALSE(director->isAnimating());
    // A fresh store reads the file itself, so values held in memory by the shared instance can't
    // satisfy the checks.
    engine::KeyValueStore saved(settingsFile());
    EXPECT_EQ(saved.getString(core::Keys::KEY_PLAYER_TWO_NAME), "Grace");
    EXPECT_EQ(saved.getString(core::Keys::KEY_FIRST_MOVE), "O");
    // The fallback is false, so a missing key fails the check; true has to have been saved.
    EXPECT_TRUE(saved.getBool(core::Keys::KEY_SFX, false));

    // The disconnect asked for is reported at the next network pass, which connects again at once
    // and clears the mark.
    EXPECT_EQ(disconnected.count(), 0);
    network()->update();
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(shouldReconnect);
    EXPECT_EQ(background.count(), 1);
}

TEST_F(GameAppTest, FramesStopInTheBackgroundAndOnlyStartAgainInTheForeground) {
    ASSERT_TRUE(app.onLaunched());
    step(1);
    app.onEnterBackground();
    // Created after the background call, so it starts at 0 and would catch a post made by the
    // foreground handler.
    EventCount background(*director, core::Events::APP_ENTER_BACKGROUND);
    // Changed in memory since the save: the foreground must not read the store back.
    GameStateManager::getInstance()->setPlayerOneName("Changed");

    app.onEnterForeground();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(background.count(), 0);
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneName(), "Changed");
    // The two values separate the possible mistakes: memory falling back to "Player 1" would mean
    // the foreground read the store, and "Changed" in the file would mean it saved.
    EXPECT_EQ(engine::KeyValueStore(settingsFile()).getString(core::Keys::KEY_PLAYER_ONE_NAME),
              "Player 1");
}

enum class PlatformEvent { Minimised, Restored, Closed };

// One row per window event with the state expected one frame later. The settingsWritten flag also
// stands for the background event: true expects exactly one post, false expects none.
struct PlatformEventCase {
    std::string name;
    PlatformEvent event;
    bool animatingAfter;
    bool endingAfter;
    bool settingsWritten;
};

class GameAppPlatformEvents : public GameAppTest,
                              public ::testing::WithParamInterface<PlatformEventCase> {};

// The window's own events, as the backend delivers them at the next frame's input step.
TEST_P(GameAppPlatformEvents, ReachTheHandlers) {
    ASSERT_TRUE(app.onLaunched());
    step(1);
    EventCount background(*director, core::Events::APP_ENTER_BACKGROUND);
    // Differs from the "Player 1" saved by default, so finding it in the file proves the save
    // happened after this line.
    GameStateManager::getInstance()->setPlayerOneName("Ada");
    switch (GetParam().event) {
        case PlatformEvent::Minimised:
            backend->enterBackground();
            break;
        case PlatformEvent::Restored:
            backend->enterForeground();
            break;
        case PlatformEvent::Closed:
            backend->quit();
            break;
    }
    // The backend calls above take effect during this frame, so the checks have to follow it.
    step(1);
    EXPECT_EQ(director->isAnimating(), GetParam().animatingAfter);
    EXPECT_EQ(director->isEnding(), GetParam().endingAfter);
    EXPECT_EQ(background.count(), GetParam().settingsWritten ? 1 : 0);
    if (GetParam().settingsWritten) {
        EXPECT_EQ(engine::KeyValueStore(settingsFile()).getString(core::Keys::KEY_PLAYER_ONE_NAME),
                  "Ada");
    } else {
        // Restoring without an earlier minimise must leave no settings file behind.
        EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    }
}

// Closing the window expects the same save and background post as minimising, and differs in that
// the director is also ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameAppPlatformEvents,
    ::testing::Values(PlatformEventCase{"Minimised", PlatformEvent::Minimised, false, false, true},
                      PlatformEventCase{"Restored", PlatformEvent::Restored, true, false, false},
                      PlatformEventCase{"WindowClosed", PlatformEvent::Closed, false, true, true}),
    CaseName{});

TEST_F(GameAppTest, BackgroundDropsALiveConnectionWhichIsMadeAgainWhenFramesRun) {
#ifndef TRELLINE_SERVER
    // Without the macro the rest of the body is not compiled, and the test reports itself as
    // skipped, not passed.
    GTEST_SKIP() << "built without trelline-server";
#else
    ASSERT_TRUE(screentest::refuseConnection());
    screentest::LiveServer server;
    ASSERT_TRUE(app.onLaunched());
    // The connection must be up before the app goes to the background, or there would be no live
    // link to drop.
    ASSERT_TRUE(framesUntil([] { return network()->getState() == CONNECTED; }));
    EXPECT_TRUE(network()->connected);
    EventCount disconnected(*director, core::Events::EVENT_ON_DISCONNECTED);

    app.onEnterBackground();
    EXPECT_TRUE(shouldReconnect);
    // No frame runs between the two handlers, so the disconnect is still pending here and the
    // reconnect mark is still set.
    app.onEnterForeground();
    // The disconnect goes out with the next network pass; its report connects again at once.
    ASSERT_TRUE(framesUntil([&disconnected] { return disconnected.count() == 1; }));
    EXPECT_FALSE(shouldReconnect);
    // Waiting for the disconnect report first matters: straight after the foreground call the
    // state could still be CONNECTED from the first connection, and this wait would end too early.
    ASSERT_TRUE(framesUntil([] { return network()->getState() == CONNECTED; }));
    EXPECT_TRUE(network()->connected);
    EXPECT_TRUE(server.process().waitForLog("closed the connection")) << server.process().log();
    // One connection from start-up and one from the reconnect make 2, so the server saw a new
    // connection and not the old one carried on.
    EXPECT_EQ(server.connectionsOnce(2), 2);
#endif
}

}  // namespace

// The opponent-search pop-up: what it shows, the countdown, the give-up into a game against the
// computer (once), the cancel when the application goes to the background, blocking the menu, and
// its room request against a real trelline-server.
#include <gtest/gtest.h>

#include "NetworkManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "engine/draw_list.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/MultiplayerSearchPopup.h"
#include "live_server.h"

namespace screentest {
namespace {

// One row of the countdown table: the seconds left and the exact label they must give.
struct TimerCase {
    const char* name;
    float seconds;
    const char* text;
};

// Adds nothing to the gtest base; it exists so that TEST_P can run once per TimerCase.
class SearchTimerText : public ::testing::TestWithParam<TimerCase> {};

// The label cuts the fraction off instead of rounding, so 9.5 gives "00:09" and 29.99 gives
// "00:29". Seconds are not carried into minutes either: 61.0 stays "00:61".
TEST_P(SearchTimerText, ShowsTheWholeSecondsWithTwoDigits) {
    EXPECT_EQ(MultiplayerSearchPopup::timerTextFor(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Countdown, SearchTimerText,
                         ::testing::Values(TimerCase{"SixtyOne", 61.0f, "00:61"},
                                           TimerCase{"TenAndABit", 10.2f, "00:10"},
                                           TimerCase{"NineAndAHalf", 9.5f, "00:09"},
                                           TimerCase{"BelowOne", 0.4f, "00:00"},
                                           TimerCase{"TwentyNine", 29.99f, "00:29"}),
                         CaseName());

// Puts the pop-up over a button that counts its clicks, so a test can tell whether a touch got
// through. Each test settles the network state before calling showPopup(), because the pop-up
// already acts on that state when it is added.
class SearchPopup : public ScreenTest {
  protected:
    // The pop-up over a plain scene with a button beneath it, entered at once (its entry
    // transition finishes as it is added).
    MultiplayerSearchPopup* showPopup() {
        // The scene runs for one frame before the pop-up is added, so the countdown has not lost
        // any time when showPopup() returns: the label still reads "00:61".
        holder = engine::Scene::create();
        below = engine::Button::create();
        // As large as the 480 by 800 screen, so a touch let through at any tested point would land
        // on it.
        below->setContentSize({480.0f, 800.0f});
        below->setPosition(240.0f, 400.0f);
        below->addClickListener([this](engine::Ref*) { ++clicksBelow; });
        holder->addChild(below);
        director->runWithScene(holder);
        step();
        MultiplayerSearchPopup* popup = MultiplayerSearchPopup::createPopup();
        holder->addChild(popup);
        return popup;
    }
    engine::Scene* holder = nullptr;
    engine::Button* below = nullptr;
    int clicksBelow = 0;
};

TEST_F(SearchPopup, DarkensTheScreenButKeepsItsCardOpaque) {
    refuseConnection();
    MultiplayerSearchPopup* popup = showPopup();
    EXPECT_EQ(popup->getOpacity(), 180);
    EXPECT_EQ(popup->getContentSize(), (engine::Size{480.0f, 800.0f}));
    EXPECT_EQ(popup->getTimerText()->getString(), "00:61");
    EXPECT_EQ(popup->getTimerText()->getPosition(),
              (engine::Vec2{0.53f * 480.0f, 0.455f * 800.0f}));
    // The pop-up was added after the last frame was drawn, so one more frame is needed before
    // lastFrame() can contain it.
    step();
    const auto& items = director->lastFrame().items();
    const auto card = std::find_if(items.begin(), items.end(), [](const engine::DrawItem& item) {
        return item.picture.ends_with("chalk_bkgSearchingOpp.png");
    });
    const auto shade = std::find_if(items.begin(), items.end(), [](const engine::DrawItem& item) {
        return item.kind == engine::DrawItem::Kind::Rectangle;
    });
    // These two stop the test on failure, because the iterators are dereferenced just below.
    ASSERT_NE(card, items.end());
    ASSERT_NE(shade, items.end());
    // The shade takes the pop-up's own 180 of 255, while the card above it must not inherit that
    // and stays at 255.
    EXPECT_EQ(shade->opacity, 180);
    EXPECT_EQ(card->opacity, 255);
    EXPECT_GT(card->z, shade->z);
}

TEST_F(SearchPopup, TheOpponentsFaceStartsOnTheFirstPictureOfTheStrip) {
    refuseConnection();
    MultiplayerSearchPopup* popup = showPopup();
    const engine::SpriteFrame* face = popup->getOpponentPicture()->getSpriteFrame();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->rect(), (engine::PixelRect{0, 0, 94, 94}));
    step(12);  // 0.2 s: every face once, then the first again
    // Only the width is compared, so this holds for whichever 94-pixel picture of the strip is
    // showing.
    EXPECT_EQ(popup->getOpponentPicture()->getSpriteFrame()->rect().width, 94);
}

TEST_F(SearchPopup, TouchesNeverReachTheMenuBelow) {
    refuseConnection();
    showPopup();
    // The centre of the screen and two points 10 pixels in from opposite corners, so the edges are
    // covered as well as the card.
    for (const engine::Vec2 at :
         {engine::Vec2{240, 400}, engine::Vec2{10, 10}, engine::Vec2{470, 790}})
        tap(at);
    EXPECT_EQ(clicksBelow, 0);
}

TEST_F(SearchPopup, GivesUpOnceOnTheFirstFrameBelowThirtySeconds) {
    refuseConnection();
    // The recorder is created before the pop-up, so an event posted while the pop-up is being
    // added would be seen too.
    EventFrames events(*director, {core::Events::EVENT_START_GAME_WITH_BOT,
                                   core::Events::EVENT_OPPONENT_SEARCH_CANCEL});
    MultiplayerSearchPopup* popup = showPopup();
    EXPECT_EQ(NetworkManager::getInstance()->getState(), DISCONNECTING)
        << "no room is asked for while the network is down";
    // 61 s less n frames of 1/60 s first drops below 30 on frame 1861.
    step(1860);
    EXPECT_TRUE(events.of(core::Events::EVENT_START_GAME_WITH_BOT).empty());
    EXPECT_EQ(popup->getTimerText()->getString(), "00:30");
    step();
    EXPECT_EQ(events.of(core::Events::EVENT_START_GAME_WITH_BOT).size(), 1u);
    EXPECT_EQ(popup->getTimerText()->getString(), "00:29");
    step(120);
    EXPECT_EQ(events.of(core::Events::EVENT_START_GAME_WITH_BOT).size(), 1u)
        << "the give-up is posted once, not on every later frame";
    // Giving up and cancelling are separate answers; the first must not post the second as well.
    EXPECT_TRUE(events.of(core::Events::EVENT_OPPONENT_SEARCH_CANCEL).empty());
}

TEST_F(SearchPopup, GoingToTheBackgroundAsksOnceForTheSearchToBeCancelled) {
    refuseConnection();
    EventFrames events(*director, {core::Events::EVENT_OPPONENT_SEARCH_CANCEL,
                                   core::Events::EVENT_START_GAME_WITH_BOT});
    showPopup();
    step(10);
    core::EventUtils::dispatchEvent(core::Events::APP_ENTER_BACKGROUND);
    // The second event follows with no frame between, so the pop-up has to remember its answer at
    // once and not on its next update.
    core::EventUtils::dispatchEvent(core::Events::APP_ENTER_BACKGROUND);
    EXPECT_EQ(events.of(core::Events::EVENT_OPPONENT_SEARCH_CANCEL).size(), 1u);
    // With the 10 frames above this makes 1910, well past frame 1861, where an unanswered search
    // would have given up.
    step(1900);
    EXPECT_TRUE(events.of(core::Events::EVENT_START_GAME_WITH_BOT).empty())
        << "a cancelled search gives no second answer";
}

TEST_F(SearchPopup, AMatchFormedInTheGiveUpFrameStartsNoGameAgainstTheComputer) {
    refuseConnection();
    EventFrames events(*director, {core::Events::EVENT_START_GAME_WITH_BOT});
    showPopup();
    step(1860);
    // Set with 30 s left, just before the frame that would give up, so that frame sees both the
    // expired countdown and the match.
    NetworkManager::getInstance()->matchReady = true;  // as the menu sets it on two players
    step();
    EXPECT_TRUE(events.of(core::Events::EVENT_START_GAME_WITH_BOT).empty());
    EXPECT_TRUE(NetworkManager::getInstance()->matchReady) << "the found match is not left";
    // The manager is a singleton that outlives this test, so the flag is put back for the tests
    // that follow. The checks above are EXPECTs, so this line is reached even when they fail.
    NetworkManager::getInstance()->matchReady = false;
}

#ifdef TRELLINE_SERVER
TEST_F(SearchPopup, AsksARealServerForARoomAndLeavesItWhenGivingUp) {
    refuseConnection();
    LiveServer server;
    NetworkManager* network = NetworkManager::getInstance();
    network->connect();
    ASSERT_TRUE(networkPassesUntil(CONNECTED));
    MultiplayerSearchPopup* popup = showPopup();
    // Read before any further frame is run, so the room has to be requested as the pop-up enters,
    // not on a later update.
    EXPECT_TRUE(network->roomCreated) << "nobody waits in a room: this side creates one";
    // Frames of zero length let the network work proceed while the countdown stands still, however
    // long the server takes to reply.
    ASSERT_TRUE(passUntil([network] { return network->getState() == JOINED; },
                          [this] { director->runFrame(0.0); }));
    EXPECT_EQ(popup->getTimerText()->getString(), "00:61") << "frames of no time leave 61 s";
    // Two long frames rather than 1861 short ones: in a room every frame sends a keep-busy event,
    // and the server would drop a client sending them thousands of times a second.
    director->runFrame(31.0);
    EXPECT_FALSE(popup->hasAnswered());
    director->runFrame(0.05);
    EXPECT_TRUE(popup->hasAnswered());
    // Waits for the client to be back outside the room before the server's "left room" entries are
    // counted.
    ASSERT_TRUE(passUntil([network] { return network->getState() == CONNECTED; },
                          [this] { director->runFrame(0.0); }));
    EXPECT_EQ(server.count("left room"), 1) << "the room is left once";
}
#endif

}  // namespace
}  // namespace screentest

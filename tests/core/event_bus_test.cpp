// Named events through the engine's dispatcher: the names, posting without payload, and the
// screens' listener mix-in.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/Keys.h"
#include "core/LocGUIID.h"
#include "core/SceneNames.h"
#include "core_test_support.h"
#include "engine/events.h"

namespace {

// The set merges equal texts, so a size of 24 shows that no two events share a name. The spelling
// TRIIGER is part of the text listeners match and must stay.
TEST(EventNames, TwentyFourDistinctNamesEachSpelledAsItsConstant) {
    std::set<std::string> distinct(coretest::kAllEventNames.begin(),
                                   coretest::kAllEventNames.end());
    EXPECT_EQ(distinct.size(), 24u);
    EXPECT_STREQ(core::Events::EVENT_TRIIGER_WIN_POPUP, "EVENT_TRIIGER_WIN_POPUP");
    EXPECT_STREQ(core::Events::APP_ENTER_BACKGROUND, "APP_ENTER_BACKGROUND");
}

// Names that other parts match by text (listeners, the settings file): each constant's text is
// its own name, spelling irregularities included.
struct SelfNamed {
    // The identifier as written in the source.
    const char* constant;
    // The text the constant holds at run time.
    const char* text;
};
// The # operator turns the identifier into text, so each name is typed once and cannot drift from
// its constant: KEY_SFX in core::Keys becomes the pair "KEY_SFX" and core::Keys::KEY_SFX.
#define TRELLINE_SELF_NAMED(scope, name) \
    SelfNamed {                          \
#name, scope::name               \
    }

TEST(EventNames, EveryNamedConstantSpellsItsOwnName) {
    const std::vector<SelfNamed> names{
        TRELLINE_SELF_NAMED(core::Events, EVENT_CELL_UPDATE),
        TRELLINE_SELF_NAMED(core::Events, EVENT_CREATE_ONLINE_GAME),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ONLINE_OPPONENT_DISCONNECTED),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ONLINE_PLAYER_DISCONNECTED),
        TRELLINE_SELF_NAMED(core::Events, EVENT_REMOVE_LOADING_IMAGE),
        TRELLINE_SELF_NAMED(core::Events, EVENT_UPDATE_ONLINE_OPPONENT_GAME),
        TRELLINE_SELF_NAMED(core::Events, EVENT_UPDATE_AI_MODE),
        TRELLINE_SELF_NAMED(core::Events, EVENT_RESET_BOARD),
        TRELLINE_SELF_NAMED(core::Events, EVENT_TRIIGER_WIN_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ON_PLAYER_TURN_CHANGE),
        TRELLINE_SELF_NAMED(core::Events, EVENT_REMOVE_WIN_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_DECLINE_EXIT_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ACCEPT_EXIT_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_DECLINE_MP_EXIT_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ACCEPT_MP_EXIT_POPUP),
        TRELLINE_SELF_NAMED(core::Events, EVENT_CALL_AI_UPDATE_WITH_DELAY),
        TRELLINE_SELF_NAMED(core::Events, EVENT_REMOVE_PAUSE_MENU),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ON_JOINED_ROOM),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ON_DISCONNECTED),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ON_CONNECTED),
        TRELLINE_SELF_NAMED(core::Events, EVENT_ROOM_LEFT),
        TRELLINE_SELF_NAMED(core::Events, APP_ENTER_BACKGROUND),
        TRELLINE_SELF_NAMED(core::Events, EVENT_OPPONENT_SEARCH_CANCEL),
        TRELLINE_SELF_NAMED(core::Events, EVENT_START_GAME_WITH_BOT),
        TRELLINE_SELF_NAMED(core::Keys, KEY_SFX),
        TRELLINE_SELF_NAMED(core::Keys, KEY_AI_MODE),
        TRELLINE_SELF_NAMED(core::Keys, KEY_PLAYER_ONE_NAME),
        TRELLINE_SELF_NAMED(core::Keys, KEY_PLAYER_TWO_NAME),
        TRELLINE_SELF_NAMED(core::Keys, KEY_FIRST_MOVE),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_NONE),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_MAIN_MENU),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_ONE_PLAYER_MENU),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_TWO_PLAYER_MENU),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_GAMEPLAY),
        TRELLINE_SELF_NAMED(core::SceneNames, SCENE_OPTIONS),
    };
    for (const SelfNamed& n : names) EXPECT_STREQ(n.text, n.constant);
    // The recorder of the other suites listens to exactly these 24 event names.
    std::set<std::string> events(coretest::kAllEventNames.begin(), coretest::kAllEventNames.end());
    // Relies on the event names filling the first 24 entries of the list. A new event goes before
    // the KEY_ entries, and this bound and the recorder's array grow with it.
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(events.count(names[i].text), 1u) << names[i].text;
}

#undef TRELLINE_SELF_NAMED

// The names are joined by plain concatenation, so the underscore in "chalk_GamePlay.plist" has to
// come from the parts themselves.
TEST(Identifiers, ThemedNamesArePrefixPlusBaseAndIconsTakeASuffix) {
    EXPECT_EQ(gui::GUIIDs::THEME_CHALK + gui::GUIIDs::GAME_PLAY_PLIST, "chalk_GamePlay.plist");
    EXPECT_EQ(gui::GUIIDs::THEME_NEON + gui::GUIIDs::IMG_MAINMENU_BKG, "neon_background.jpg");
    EXPECT_EQ(gui::GUIIDs::IMG_ICON_X + "_4.png", "iconX_4.png");
    EXPECT_EQ(gui::LocGUIID::LBL_PARENT, "lbl_parent");
}

// A screen that listens to two names.
class TwoNameScreen : public engine::Node, public gui::EventListenerManager {
  public:
    // The node is handed to the autorelease pool, so a caller must add it to a parent or retain it
    // to keep it.
    static TwoNameScreen* create() {
        auto* node = new TwoNameScreen();
        node->init();
        node->autorelease();
        return node;
    }
    // Grows in step with nullPayload: entry i of both describes the same delivery.
    std::vector<std::string> heard;
    std::vector<bool> nullPayload;
    [[nodiscard]] std::size_t listenerCount() const { return listeners.size(); }
    // Has to be set before initListeners, which builds the handler list that this flag shortens.
    bool skipSecondHandler = false;

  protected:
    // Names and handlers are paired by position, so the order here must match the order in
    // initEventHandlers.
    void initEventStrings() override {
        eventNames.emplace_back(core::Events::EVENT_RESET_BOARD);
        eventNames.emplace_back(core::Events::EVENT_REMOVE_WIN_POPUP);
    }
    void initEventHandlers() override {
        eventHandlers.emplace_back([this](engine::CustomEvent* e) { note("reset", e); });
        if (!skipSecondHandler) {
            eventHandlers.emplace_back([this](engine::CustomEvent* e) { note("remove", e); });
        }
    }

  private:
    TwoNameScreen() = default;
    void note(const std::string& what, engine::CustomEvent* e) {
        heard.push_back(what);
        nullPayload.push_back(e->getUserData() == nullptr);
    }
};

using EventBus = coretest::CoreTest;

// The events are posted in the reverse of the registration order, so the expected "remove",
// "reset" shows that delivery goes by name and not by position.
TEST_F(EventBus, TwoNamesGiveTwoListenersEachCallingItsOwnHandler) {
    TwoNameScreen* screen = TwoNameScreen::create();
    scene->addChild(screen);
    screen->initListeners(screen);
    EXPECT_EQ(screen->listenerCount(), 2u);
    EXPECT_EQ(director->getEventDispatcher().listenersForNode(screen).size(), 2u);

    core::EventUtils::dispatchEvent(core::Events::EVENT_REMOVE_WIN_POPUP);
    // A plain literal reaches the same listener as the constant, because names are compared by
    // their text. Both posts carry no payload, which the handlers see as null user data.
    core::EventUtils::dispatchEvent("EVENT_RESET_BOARD");
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"remove", "reset"}));
    EXPECT_EQ(screen->nullPayload, (std::vector<bool>{true, true}));
}

TEST_F(EventBus, AScreenThatIsNotOnStageHearsNothing) {
    TwoNameScreen* screen = TwoNameScreen::create();
    // No parent holds this node, so the test keeps its own reference until the release at the end.
    screen->retain();
    screen->initListeners(screen);
    // The listeners exist but their node is not in the running scene, so the event must not reach
    // the handler.
    core::EventUtils::dispatchEvent(core::Events::EVENT_RESET_BOARD);
    EXPECT_TRUE(screen->heard.empty());
    screen->release();
}

// The recorder listens to the game's 24 names, so an empty record also shows that an unknown name
// is not passed to other listeners.
TEST_F(EventBus, ANameNobodyListensToDoesNothing) {
    coretest::EventRecorder* recorder = addRecorder();
    core::EventUtils::dispatchEvent("EVENT_NOBODY_LISTENS");
    EXPECT_TRUE(recorder->posted.empty());
}

// With two names and one handler, the first name keeps its handler and the second gets no
// listener, hence the count of 1. The unhandled name is posted first to show that it neither runs
// the other handler nor disturbs the post after it.
TEST_F(EventBus, ANameWithoutAHandlerIsLoggedAndNotListenedTo) {
    TwoNameScreen* screen = TwoNameScreen::create();
    screen->skipSecondHandler = true;
    scene->addChild(screen);
    screen->initListeners(screen);
    EXPECT_EQ(screen->listenerCount(), 1u);
    core::EventUtils::dispatchEvent(core::Events::EVENT_REMOVE_WIN_POPUP);
    core::EventUtils::dispatchEvent(core::Events::EVENT_RESET_BOARD);
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"reset"}));
}

// One post per name must give exactly 24 records: fewer would mean a name without a listener, more
// would mean a name heard twice. The posts have no payload, so the recorder skips reading text
// even for the two events that can carry it.
TEST_F(EventBus, TheRecorderListensToAllTwentyFourNames) {
    coretest::EventRecorder* recorder = addRecorder();
    EXPECT_EQ(recorder->listenerCount(), 24u);
    for (const char* name : coretest::kAllEventNames) core::EventUtils::dispatchEvent(name);
    EXPECT_EQ(recorder->posted.size(), 24u);
}

}  // namespace

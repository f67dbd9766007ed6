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
#include "core/LocGUIID.h"
#include "core_test_support.h"
#include "engine/events.h"

namespace {

TEST(EventNames, TwentyFourDistinctNamesEachSpelledAsItsConstant) {
    std::set<std::string> distinct(coretest::kAllEventNames.begin(),
                                   coretest::kAllEventNames.end());
    EXPECT_EQ(distinct.size(), 24u);
    EXPECT_STREQ(core::Events::EVENT_TRIIGER_WIN_POPUP, "EVENT_TRIIGER_WIN_POPUP");
    EXPECT_STREQ(core::Events::APP_ENTER_BACKGROUND, "APP_ENTER_BACKGROUND");
}

TEST(Identifiers, ThemedNamesArePrefixPlusBaseAndIconsTakeASuffix) {
    EXPECT_EQ(gui::GUIIDs::THEME_CHALK + gui::GUIIDs::GAME_PLAY_PLIST, "chalk_GamePlay.plist");
    EXPECT_EQ(gui::GUIIDs::THEME_NEON + gui::GUIIDs::IMG_MAINMENU_BKG, "neon_background.jpg");
    EXPECT_EQ(gui::GUIIDs::IMG_ICON_X + "_4.png", "iconX_4.png");
    EXPECT_EQ(gui::LocGUIID::LBL_PARENT, "lbl_parent");
}

// A screen that listens to two names.
class TwoNameScreen : public engine::Node, public gui::EventListenerManager {
  public:
    static TwoNameScreen* create() {
        auto* node = new TwoNameScreen();
        node->init();
        node->autorelease();
        return node;
    }
    std::vector<std::string> heard;
    std::vector<bool> nullPayload;
    [[nodiscard]] std::size_t listenerCount() const { return listeners.size(); }
    bool skipSecondHandler = false;

  protected:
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

TEST_F(EventBus, TwoNamesGiveTwoListenersEachCallingItsOwnHandler) {
    TwoNameScreen* screen = TwoNameScreen::create();
    scene->addChild(screen);
    screen->initListeners(screen);
    EXPECT_EQ(screen->listenerCount(), 2u);
    EXPECT_EQ(director->getEventDispatcher().listenersForNode(screen).size(), 2u);

    core::EventUtils::dispatchEvent(core::Events::EVENT_REMOVE_WIN_POPUP);
    core::EventUtils::dispatchEvent("EVENT_RESET_BOARD");
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"remove", "reset"}));
    EXPECT_EQ(screen->nullPayload, (std::vector<bool>{true, true}));
}

TEST_F(EventBus, AScreenThatIsNotOnStageHearsNothing) {
    TwoNameScreen* screen = TwoNameScreen::create();
    screen->retain();
    screen->initListeners(screen);
    core::EventUtils::dispatchEvent(core::Events::EVENT_RESET_BOARD);
    EXPECT_TRUE(screen->heard.empty());
    screen->release();
}

TEST_F(EventBus, ANameNobodyListensToDoesNothing) {
    coretest::EventRecorder* recorder = addRecorder();
    core::EventUtils::dispatchEvent("EVENT_NOBODY_LISTENS");
    EXPECT_TRUE(recorder->posted.empty());
}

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

TEST_F(EventBus, TheRecorderListensToAllTwentyFourNames) {
    coretest::EventRecorder* recorder = addRecorder();
    EXPECT_EQ(recorder->listenerCount(), 24u);
    for (const char* name : coretest::kAllEventNames) core::EventUtils::dispatchEvent(name);
    EXPECT_EQ(recorder->posted.size(), 24u);
}

}  // namespace

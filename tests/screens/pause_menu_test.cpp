// The pause menu frame by frame: its entry (everything at the centre at scale 0, the elastic
// growth, the buttons usable from 0.4 s), the back key, the sound switch, the three ways out with
// their timing, the theme offsets, and presses while it is already leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "core/Keys.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/key_value_store.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/widgets.h"
#include "game_scene_support.h"
#include "gui/GameScene.h"
#include "gui/MainMenuScene.h"
#include "gui/PauseMenu.h"
#include "screens_test_support.h"
#include "sound/SoundUtils.h"

namespace {

using screentest::boardOf;
using screentest::CaseName;
using screentest::cellsOf;

// The classic elastic curves, for the progress the menu's eases must follow.
double elasticOut(double t, double period) {
    // Outside the open interval the progress is clamped, so a negative t counts as 0 and anything
    // past the end as 1. Callers rely on this: they pass a time less the element's delay, which is
    // negative until its motion starts.
    if (t <= 0.0 || t >= 1.0) return std::clamp(t, 0.0, 1.0);
    // The curve overshoots its end before it settles. With period 1 at t = 0.5 the power is 2^-5 =
    // 0.03125 and the sine is sin(pi/2) = 1, so the result is 1.03125.
    return std::pow(2.0, -10.0 * t) *
               std::sin((t - period / 4.0) * 2.0 * std::numbers::pi / period) +
           1.0;
}

// The mirror of elasticOut, equal to 1 - elasticOut(1 - t). It can dip below 0 on the way: with
// period 1 at t = 0.5 it gives -0.03125, so a shrinking element first grows slightly past its full
// size.
double elasticIn(double t, double period) {
    if (t <= 0.0 || t >= 1.0) return std::clamp(t, 0.0, 1.0);
    const double u = t - 1.0;
    return -std::pow(2.0, 10.0 * u) *
           std::sin((u - period / 4.0) * 2.0 * std::numbers::pi / period);
}

constexpr int kUsableAfterFrames = 24;  // 0.4 s after the entry frame
// One tolerance serves both scales and coordinates, because the expected values are computed in
// double while the nodes hold floats.
constexpr float kTolerance = 1e-3f;

// OffMark is the mark drawn over the volume button. It travels with that button but is left out of
// the checks that need something to press.
enum class Element { Resume, Reset, MainMenu, Volume, OffMark };

// These names go into failure traces only, so spaces are fine here, unlike in pressName, whose
// result becomes part of a test name.
std::string elementName(Element element) {
    switch (element) {
        case Element::Resume:
            return "resume";
        case Element::Reset:
            return "reset";
        case Element::MainMenu:
            return "main menu";
        case Element::Volume:
            return "volume";
        case Element::OffMark:
            return "off mark";
    }
    return "?";
}

// Parameter tables are built before any menu exists, so they store an Element and this turns it
// into the live node of a given menu. The pointer belongs to the menu and must not be used after
// the menu has gone.
engine::Node* elementOf(const PauseMenu& menu, Element element) {
    switch (element) {
        case Element::Resume:
            return menu.getResumeButton();
        case Element::Reset:
            return menu.getResetButton();
        case Element::MainMenu:
            return menu.getMainMenuButton();
        case Element::Volume:
            return menu.getVolumeButton();
        case Element::OffMark:
            return menu.getVolumeOffStick();
    }
    return nullptr;
}

// How a point compares, with the error it has.
::testing::AssertionResult near(engine::Vec2 actual, engine::Vec2 expected) {
    // Each axis is compared on its own. The result also converts to bool, which lets a plain
    // condition use it, as the main menu test does to detect movement.
    if (std::fabs(actual.x - expected.x) <= kTolerance &&
        std::fabs(actual.y - expected.y) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

class PauseMenuTest : public screentest::ScreenTest {
  protected:
    // Runs the pause menu as the first scene; its entry and entry transition end in this frame.
    PauseMenu* showPauseMenu() {
        // The step is needed because the scene only becomes findable once a frame has run. Frame
        // counts in the tests below start after this entry frame.
        director->runWithScene(PauseMenu::createScene());
        step(1);
        return find<PauseMenu>();
    }

    // Stops at the first moment the buttons accept a press, with most elements still in flight:
    // the volume button started at frame 18 and is only 6 frames into its 60. Clearing the audio
    // makes later click counts start from zero.
    PauseMenu* showUsablePauseMenu() {
        PauseMenu* menu = showPauseMenu();
        step(kUsableAfterFrames);
        clearAudio();
        return menu;
    }

    // Everything has landed (the latest elastic motion ends 1.3 s after the entry).
    PauseMenu* showSettledPauseMenu() {
        PauseMenu* menu = showPauseMenu();
        // The volume button and its mark start last, at frame 18, and take 60 frames, so they land
        // at frame 78, which is 1.3 s. Running 90 frames leaves 12 to spare.
        stepSeconds(1.5);
        clearAudio();
        return menu;
    }

    // This stays true while a scene change is merely requested, because the old scene runs until
    // the change is applied in a later frame. Tests use that to tell a pending change from a
    // finished one.
    [[nodiscard]] bool pauseMenuRunning() const { return find<PauseMenu>() != nullptr; }
    [[nodiscard]] bool mainMenuRunning() const {
        return dynamic_cast<MainMenuScene*>(runningScene()) != nullptr;
    }

    // Counts the click of either theme, so callers need not know which theme is set. Repeats count
    // separately and other effects are ignored.
    [[nodiscard]] int clicks() const {
        int count = 0;
        for (const std::string& file : playedEffects()) {
            if (file == "chalk_Click.mp3" || file == "neon_Click.mp3") ++count;
        }
        return count;
    }

    // The sprite of the menu at `z` (the background sits at -100).
    static engine::Sprite* spriteAt(const PauseMenu& menu, int z) {
        // Looks at direct children only and takes the first sprite with that order. Other kinds of
        // node at the same order are skipped by the cast.
        for (engine::Node* child : menu.getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (sprite != nullptr && child->getLocalZOrder() == z) return sprite;
        }
        return nullptr;
    }

    // Searches what the last frame really drew, so a hidden node gives null even though it still
    // exists. Look the item up again after stepping, since it describes that one frame.
    [[nodiscard]] const engine::DrawItem* drawnItemOf(const engine::Node* node) const {
        for (const engine::DrawItem& item : director->lastFrame().items()) {
            if (item.node == node) return &item;
        }
        return nullptr;
    }
};

// --- entry -------------------------------------------------------------------------------------

struct ThemeCase {
    std::string name;
    core::THEME_TYPE theme;
    std::string prefix;
    // Where the elements start and where the resume button ends up. In neon this is 20 below
    // chalk, while the circle behind them sits at (240, 400) in both themes.
    engine::Vec2 centre;
    // googletest finds this overload by argument lookup and prints the case name on failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<ThemeCase> kThemes = {
    {"Chalk", core::CHALK, "chalk_", {240.0f, 400.0f}},
    {"Neon", core::NEON, "neon_", {240.0f, 380.0f}},
};

class PauseMenuEntry : public PauseMenuTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(PauseMenuEntry, StartsWithEveryElementAtScaleZeroAtTheCentreAndButtonsDisabled) {
    // The theme has to be set before the menu is created, because the menu takes its sheet,
    // background and places from it while it is being built.
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    PauseMenu* menu = showPauseMenu();
    ASSERT_NE(menu, nullptr);

    EXPECT_TRUE(
        director->getSpriteFrameCache().isSheetLoaded(GetParam().prefix + "PauseMenu.plist"));
    for (Element element :
         {Element::Resume, Element::Reset, Element::MainMenu, Element::Volume, Element::OffMark}) {
        SCOPED_TRACE(elementName(element));
        const engine::Node* node = elementOf(*menu, element);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(near(node->getPosition(), GetParam().centre));
        // Exact equality is intended: no easing has run yet, so the scale must be the plain
        // starting value.
        EXPECT_EQ(node->getScale(), 0.0f);
    }
    for (const engine::Button* button : {menu->getResumeButton(), menu->getResetButton(),
                                         menu->getMainMenuButton(), menu->getVolumeButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->getName();
    }
    // The circle does not follow the theme's centre, so the literal is the same for chalk and
    // neon.
    EXPECT_TRUE(near(menu->getBgCircle()->getPosition(), {240.0f, 400.0f}));
    EXPECT_EQ(menu->getBgCircle()->getScale(), 0.0f);

    engine::Sprite* background = spriteAt(*menu, -100);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(std::filesystem::path(background->getSpriteFrame()->texture()->path()).filename(),
              GetParam().prefix + "background.jpg");
    // The background fades rather than scales: fully transparent on the entry frame and fully
    // opaque six frames, or 0.1 s, later.
    EXPECT_EQ(background->getOpacity(), 0);
    step(6);
    EXPECT_EQ(background->getOpacity(), 255);
}

TEST_P(PauseMenuEntry, ShowsTheSheetPicturesWithTheOffMarkOverTheVolumeButton) {
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    // Sound has to be off here. With sound on the mark is hidden, nothing is drawn for it, and the
    // lookup below would return null.
    GameStateManager::getInstance()->setSfxEnabled(false);
    PauseMenu* menu = showPauseMenu();
    stepSeconds(1.5);

    struct Picture {
        const engine::Node* node;
        std::string frame;
    };
    for (const Picture& picture : {Picture{menu->getResumeButton(), "play_button.png"},
                                   Picture{menu->getResetButton(), "reset_button.png"},
                                   Picture{menu->getMainMenuButton(), "home_button.png"},
                                   Picture{menu->getVolumeButton(), "sound_button_on.png"},
                                   Picture{menu->getVolumeOffStick(), "sound_button_off_stick.png"},
                                   Picture{menu->getBgCircle(), "Circle.png"}}) {
        const engine::DrawItem* item = drawnItemOf(picture.node);
        ASSERT_NE(item, nullptr) << picture.frame;
        EXPECT_EQ(item->frame, picture.frame);
        EXPECT_EQ(std::filesystem::path(item->picture).filename(),
                  GetParam().prefix + "PauseMenu.png");
    }
    EXPECT_GT(drawnItemOf(menu->getVolumeOffStick())->z, drawnItemOf(menu->getVolumeButton())->z);
    EXPECT_LT(drawnItemOf(spriteAt(*menu, -100))->z, drawnItemOf(menu->getBgCircle())->z);
}

INSTANTIATE_TEST_SUITE_P(Themes, PauseMenuEntry, ::testing::ValuesIn(kThemes), CaseName());

// --- the elastic entry ---------------------------------------------------------------------------

TEST_F(PauseMenuTest, ElementsGrowWithElasticOutOfPeriodOneOverOneSecondStaggeredByATenth) {
    PauseMenu* menu = showPauseMenu();
    const engine::Vec2 centre = menu->getCenterPosition();
    struct Flight {
        Element element;
        int delayFrames;
        engine::Vec2 target;
    };
    // Delays are in frames of 1/60 s, so 6 is a tenth of a second. The volume button and the mark
    // share delay and target, which keeps the mark on the button throughout the flight.
    const std::vector<Flight> flights = {
        {Element::Resume, 0, centre},
        {Element::MainMenu, 6, menu->getMainMenuPosition()},
        {Element::Reset, 12, menu->getResetPosition()},
        {Element::Volume, 18, menu->getVolumePosition()},
        {Element::OffMark, 18, menu->getVolumePosition()},
    };
    // The last motion ends at frame 18 + 60 = 78, so 80 frames also cover two at rest.
    for (int frame = 1; frame <= 80; ++frame) {
        step(1);
        const double circleProgress = elasticOut(frame / 60.0, 1.0);
        EXPECT_NEAR(menu->getBgCircle()->getScale(), circleProgress, kTolerance) << frame;
        for (const Flight& flight : flights) {
            SCOPED_TRACE(elementName(flight.element) + " at frame " + std::to_string(frame));
            const engine::Node* node = elementOf(*menu, flight.element);
            // Example for the reset button: at frame 42 the time is (42 - 12) / 60 = 0.5, which
            // eases to 1.03125. Before frame 12 the time is negative and the button must stay at
            // scale 0 in the centre.
            const double eased = elasticOut((frame - flight.delayFrames) / 60.0, 1.0);
            EXPECT_NEAR(node->getScale(), eased, kTolerance);
            // One eased value drives both scale and place, so an overshoot in size is also an
            // overshoot in distance. On the chalk places, reset at 1.03125 is at about (121.4,
            // 472.2), a little beyond its target (125, 470). Resume has the centre as its target
            // and so never moves.
            const engine::Vec2 expected =
                centre + (flight.target - centre) * static_cast<float>(eased);
            EXPECT_TRUE(near(node->getPosition(), expected));
        }
    }
}

struct ButtonCase {
    std::string name;
    Element button;
    friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
};

class PauseMenuButtonTiming : public PauseMenuTest,
                              public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PauseMenuButtonTiming, IgnoresTapsForTheFirstFourTenthsOfASecondThenReacts) {
    PauseMenu* menu = showPauseMenu();
    auto* button = dynamic_cast<engine::Button*>(elementOf(*menu, GetParam().button));
    ASSERT_NE(button, nullptr);
    // Any visible effect of a press counts. The volume button plays no click and leaves no scene,
    // so for it the sound setting is the only sign, which works because sound is on at the start.
    auto reacted = [&] {
        return menu->isLeaving() || !GameStateManager::getInstance()->isSFXEnabled() ||
               !playedEffects().empty() || director->isInTransition();
    };

    // Each tap uses up one frame, so the loop tries every frame up to 0.4 s and stops at the first
    // one that gets a reaction.
    for (int frame = 1; frame <= kUsableAfterFrames; ++frame) {
        tapNode(button);
        ASSERT_FALSE(reacted()) << "tap " << frame << " frames after the entry";
    }
    // The last refused tap met a button well grown: it was disabled, not missed.
    EXPECT_GT(button->getScale(), 0.3f);
    // The tap of frame 24 was refused, yet the button is enabled once that frame is over: input is
    // handled before the frame's actions enable the buttons. The first tap that works is therefore
    // the next one.
    EXPECT_TRUE(button->isEnabled());

    tapNode(button);
    EXPECT_TRUE(reacted());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PauseMenuButtonTiming,
                         ::testing::Values(ButtonCase{"Resume", Element::Resume},
                                           ButtonCase{"Reset", Element::Reset},
                                           ButtonCase{"MainMenu", Element::MainMenu},
                                           ButtonCase{"Volume", Element::Volume}),
                         CaseName());

// --- landing places ----------------------------------------------------------------------------

struct LandingCase {
    std::string name;
    core::THEME_TYPE theme;
    Element element;
    engine::Vec2 position;
    friend void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }
};

class PauseMenuLanding : public PauseMenuTest, public ::testing::WithParamInterface<LandingCase> {};

// The layout's placeholders: "center" (240, 400), "reset" (125, 470), "menu" (355, 465),
// "feedback" (240, 265).
TEST_P(PauseMenuLanding, ElementsLandOnTheirThemePlaces) {
    // Measured against those placeholders, chalk only raises the main menu button by 5. Neon
    // lowers the centre by 20, moves reset by (5, -10), lowers the main menu button by 5 and
    // raises the volume button by 5.
    GameStateManager::getInstance()->setCurrentThemeType(GetParam().theme);
    PauseMenu* menu = showSettledPauseMenu();
    const engine::Node* node = elementOf(*menu, GetParam().element);

    EXPECT_TRUE(near(node->getPosition(), GetParam().position));
    // The finished motion must leave exactly 1, not a value close to it; the main menu test
    // compares against exactly 1 to notice the first movement.
    EXPECT_EQ(node->getScale(), 1.0f);
    EXPECT_EQ(menu->getBgCircle()->getScale(), 1.0f);
    EXPECT_TRUE(near(menu->getBgCircle()->getPosition(), {240.0f, 400.0f}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PauseMenuLanding,
    ::testing::Values(LandingCase{"ChalkResume", core::CHALK, Element::Resume, {240.0f, 400.0f}},
                      LandingCase{"ChalkReset", core::CHALK, Element::Reset, {125.0f, 470.0f}},
                      LandingCase{
                          "ChalkMainMenu", core::CHALK, Element::MainMenu, {355.0f, 470.0f}},
                      LandingCase{"ChalkVolume", core::CHALK, Element::Volume, {240.0f, 265.0f}},
                      LandingCase{"ChalkOffMark", core::CHALK, Element::OffMark, {240.0f, 265.0f}},
                      LandingCase{"NeonResume", core::NEON, Element::Resume, {240.0f, 380.0f}},
                      LandingCase{"NeonReset", core::NEON, Element::Reset, {130.0f, 460.0f}},
                      LandingCase{"NeonMainMenu", core::NEON, Element::MainMenu, {355.0f, 460.0f}},
                      LandingCase{"NeonVolume", core::NEON, Element::Volume, {240.0f, 270.0f}},
                      LandingCase{"NeonOffMark", core::NEON, Element::OffMark, {240.0f, 270.0f}}),
    CaseName());

// --- back key ------------------------------------------------------------------------------------

class PauseMenuBackKey : public PauseMenuTest, public ::testing::WithParamInterface<int> {};

// The cases before frame 24 press the key while the buttons are still disabled, so the key must
// not depend on their state. The last case, 90 frames, comes after everything has landed.
TEST_P(PauseMenuBackKey, ResumesAtOnceEvenDuringTheEntry) {
    GameStateManager::getInstance()->setSavedLevel(boardOf("X...O...."));
    GameStateManager::getInstance()->setSavedPlayerIndex(1);
    showPauseMenu();
    step(GetParam());
    clearAudio();

    // The key arrives in the frame's input step and the scene change it asks for is applied in the
    // same frame.
    backKey();

    // Comparing the whole list checks that the click is the only effect and plays once. No theme
    // is set here, so the chalk file is expected.
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_Click.mp3"});
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_FALSE(pauseMenuRunning());
    EXPECT_EQ(cellsOf(*gameScene()), "X...O....");
}

INSTANTIATE_TEST_SUITE_P(FramesAfterEntry, PauseMenuBackKey, ::testing::Values(0, 1, 12, 23, 90),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "After" + std::to_string(param.param) + "Frames";
                         });

TEST_F(PauseMenuTest, OtherKeysDoNothing) {
    PauseMenu* menu = showUsablePauseMenu();
    for (engine::KeyCode code : {engine::KeyCode::Other, *engine::keyOfDigit(1),
                                 *engine::keyOfDigit(5), *engine::keyOfDigit(9)}) {
        key(code);
    }
    // Button presses leave a frame or more after the tap, so a few extra frames give a delayed
    // reaction the chance to show.
    step(5);
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_FALSE(menu->isLeaving());
    EXPECT_TRUE(pauseMenuRunning());
}

// --- sound switch ------------------------------------------------------------------------------

class PauseMenuSoundAtEntry : public PauseMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PauseMenuSoundAtEntry, OffMarkShowsOnEveryFrameTheVolumeButtonShowsIffSoundIsOff) {
    const bool soundOn = GetParam();
    GameStateManager::getInstance()->setSfxEnabled(soundOn);
    PauseMenu* menu = showPauseMenu();
    EXPECT_EQ(menu->getVolumeOffStick()->isVisible(), !soundOn);

    int framesWithVolumeButton = 0;
    for (int frame = 1; frame <= 90; ++frame) {
        step(1);
        const engine::DrawItem* volume = drawnItemOf(menu->getVolumeButton());
        // Frames where the button is absent or has zero scale say nothing about the mark, because
        // nothing of the button can be seen.
        if (volume == nullptr || volume->scaleX == 0.0f) continue;
        ++framesWithVolumeButton;
        EXPECT_EQ(drawnItemOf(menu->getVolumeOffStick()) != nullptr, !soundOn) << frame;
    }
    // Guards against a loop that skipped everything. The button starts growing after frame 18, so
    // about 72 of the 90 frames should count.
    EXPECT_GT(framesWithVolumeButton, 60);
}

INSTANTIATE_TEST_SUITE_P(Sound, PauseMenuSoundAtEntry, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("On") : std::string("Off");
                         });

TEST_F(PauseMenuTest, SoundSwitchTogglesTheStateAndMarkSilentlyAndReachesTheStoreOnlyOnSave) {
    PauseMenu* menu = showSettledPauseMenu();
    GameStateManager* state = GameStateManager::getInstance();
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();

    // Sound starts on, so the first press turns it off. The odd number of presses leaves it off at
    // the end, which the check of the saved value depends on.
    const std::vector<bool> expectedAfterPress = {false, true, false};
    for (std::size_t press = 0; press < expectedAfterPress.size(); ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        tapNode(menu->getVolumeButton());
        step(2);
        EXPECT_EQ(state->isSFXEnabled(), expectedAfterPress[press]);
        EXPECT_EQ(SoundUtils::getInstance()->isEnabled(), expectedAfterPress[press]);
        EXPECT_EQ(menu->getVolumeOffStick()->isVisible(), !expectedAfterPress[press]);
        // No click in either direction, not even on the press that turns the sound back on.
        EXPECT_TRUE(playedEffects().empty());
        EXPECT_FALSE(store->contains(core::Keys::KEY_SFX));
        EXPECT_FALSE(menu->isLeaving());
        EXPECT_TRUE(pauseMenuRunning());
    }

    state->saveData();
    ASSERT_TRUE(store->contains(core::Keys::KEY_SFX));
    // The fallback is true and the expected value false, so a missing entry could not pass for a
    // saved one.
    EXPECT_FALSE(store->getBool(core::Keys::KEY_SFX, true));
}

// --- ways out ------------------------------------------------------------------------------------

TEST_F(PauseMenuTest, ResumeLeavesOnTheNextFrameForTheSavedBoard) {
    GameStateManager* state = GameStateManager::getInstance();
    state->setCurrentGameMode(core::TWO_PLAYER);
    state->setSavedLevel(boardOf("XO..X...O"));
    state->setSavedPlayerIndex(1);
    PauseMenu* menu = showUsablePauseMenu();

    tapNode(menu->getResumeButton());
    EXPECT_EQ(clicks(), 1);
    // The tap itself plays the click but changes nothing else yet; the flag and the scene change
    // follow one frame later.
    EXPECT_FALSE(state->restoreSavedLevel);
    EXPECT_FALSE(director->isInTransition());

    step(1);
    EXPECT_TRUE(state->restoreSavedLevel);
    EXPECT_TRUE(director->isInTransition());
    // The change has been requested but not applied, so the menu is still the running scene for
    // this frame.
    EXPECT_TRUE(pauseMenuRunning());

    step(1);
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_EQ(cellsOf(*gameScene()), "XO..X...O");
    EXPECT_EQ(state->getCurrentGameMode(), core::TWO_PLAYER);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(PauseMenuTest, ResetLeavesOnTheNextFrameForAnEmptyBoardInTheSameMode) {
    GameStateManager* state = GameStateManager::getInstance();
    state->setCurrentGameMode(core::TWO_PLAYER);
    // The saved board is filled on purpose: an empty board afterwards then shows that reset
    // ignored it rather than that there was nothing to restore.
    state->setSavedLevel(boardOf("XO..X...O"));
    PauseMenu* menu = showUsablePauseMenu();

    tapNode(menu->getResetButton());
    EXPECT_EQ(clicks(), 1);
    step(1);
    EXPECT_TRUE(director->isInTransition());
    // This is the difference from resume, which raises the flag so that the game screen loads the
    // saved board.
    EXPECT_FALSE(state->restoreSavedLevel);

    step(1);
    ASSERT_NE(gameScene(), nullptr);
    EXPECT_EQ(cellsOf(*gameScene()), ".........");
    EXPECT_EQ(state->getCurrentGameMode(), core::TWO_PLAYER);
    EXPECT_FALSE(state->restoreSavedLevel);
}

TEST_F(PauseMenuTest, MainMenuCollapsesFirstWithButtonsDisabledAndLeavesAfterNineTenths) {
    PauseMenu* menu = showSettledPauseMenu();
    const engine::Vec2 centre = menu->getCenterPosition();
    struct Home {
        Element element;
        engine::Vec2 position;
    };
    // The resume button is missing from the list because it does not collapse; its scale is
    // checked separately at the end.
    const std::vector<Home> homes = {{Element::Reset, menu->getResetPosition()},
                                     {Element::MainMenu, menu->getMainMenuPosition()},
                                     {Element::Volume, menu->getVolumePosition()},
                                     {Element::OffMark, menu->getVolumePosition()}};
    // Exact scale comparison works because the settled elements rest at exactly 1. A change in the
    // circle, in any listed scale or in any listed place counts as movement.
    auto anythingMoved = [&] {
        if (menu->getBgCircle()->getScale() != 1.0f) return true;
        for (const Home& home : homes) {
            const engine::Node* node = elementOf(*menu, home.element);
            if (node->getScale() != 1.0f || !near(node->getPosition(), home.position)) return true;
        }
        return false;
    };
    auto anyButtonEnabled = [&] {
        for (const engine::Button* button : {menu->getResumeButton(), menu->getResetButton(),
                                             menu->getMainMenuButton(), menu->getVolumeButton()}) {
            if (button->isEnabled()) return true;
        }
        return false;
    };

    tapNode(menu->getMainMenuButton());
    EXPECT_EQ(clicks(), 1);
    bool collapseSeen = false;
    // 0.9 s after the press the menu is still there.
    for (int frame = 1; frame <= 54; ++frame) {
        step(1);
        ASSERT_TRUE(pauseMenuRunning()) << frame;
        ASSERT_FALSE(mainMenuRunning()) << frame;
        // The rule is tied to movement instead of a frame number: as soon as anything collapses,
        // no button may be enabled, whichever frame that is.
        if (anythingMoved()) {
            collapseSeen = true;
            EXPECT_FALSE(anyButtonEnabled()) << "frame " << frame;
        }
    }
    // Without this the check inside the loop could pass simply because nothing ever moved.
    EXPECT_TRUE(collapseSeen);
    // Collapsed into the centre; the resume button stays.
    for (const Home& home : homes) {
        SCOPED_TRACE(elementName(home.element));
        EXPECT_TRUE(near(elementOf(*menu, home.element)->getPosition(), centre));
        EXPECT_NEAR(elementOf(*menu, home.element)->getScale(), 0.0f, kTolerance);
    }
    EXPECT_NEAR(menu->getBgCircle()->getScale(), 0.0f, kTolerance);
    EXPECT_EQ(menu->getResumeButton()->getScale(), 1.0f);

    // Leaving takes one frame to request the change and one to apply it, hence two steps before
    // the main menu is expected.
    step(2);
    EXPECT_TRUE(mainMenuRunning());
    EXPECT_EQ(clicks(), 1);
}

TEST_F(PauseMenuTest, CollapseFollowsElasticInOverHalfASecond) {
    PauseMenu* menu = showSettledPauseMenu();
    const engine::Vec2 centre = menu->getCenterPosition();
    const engine::Vec2 volumeHome = menu->getVolumePosition();
    tapNode(menu->getMainMenuButton());
    step(1);  // the collapse starts on this frame

    // The circle (period 0.5) at once; the volume button (period 1.0) 0.1 s later.
    for (int frame = 1; frame <= 40; ++frame) {
        step(1);
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The collapse lasts 30 frames, so frame / 30 is its progress. At frame 15 the eased value
        // with period 0.5 is 0.03125, giving the circle a scale of 0.96875.
        EXPECT_NEAR(menu->getBgCircle()->getScale(), 1.0 - elasticIn(frame / 30.0, 0.5),
                    kTolerance);
        // Delayed by 6 frames, this ends at frame 36, inside the 40 checked. At frame 21 the time
        // is 0.5 and the value -0.03125, so the button is at scale 1.03125 and slightly farther
        // from the centre than its home.
        const double volume = elasticIn((frame - 6) / 30.0, 1.0);
        EXPECT_NEAR(menu->getVolumeButton()->getScale(), 1.0 - volume, kTolerance);
        EXPECT_TRUE(near(menu->getVolumeButton()->getPosition(),
                         volumeHome + (centre - volumeHome) * static_cast<float>(volume)));
    }
}

// --- presses while leaving
// ------------------------------------------------------------------------

enum class Press { Resume, Reset, MainMenu, Volume, Back };

// The result is built into parameterized test names, which googletest restricts to letters, digits
// and underscores, so it must stay free of spaces.
std::string pressName(Press press) {
    switch (press) {
        case Press::Resume:
            return "Resume";
        case Press::Reset:
            return "Reset";
        case Press::MainMenu:
            return "MainMenu";
        case Press::Volume:
            return "Volume";
        case Press::Back:
            return "Back";
    }
    return "?";
}

struct SecondPressCase {
    std::string name;
    Press first;
    Press second;
    int gapFrames;  // 0: both in the same frame
    friend void PrintTo(const SecondPressCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<SecondPressCase> secondPressCases() {
    std::vector<SecondPressCase> cases;
    // Volume is never the first press, since it does not leave the menu. The three quick ways out
    // get 2 gaps and main menu 5, each with 5 second presses: 30 + 25 = 55 cases.
    for (Press first : {Press::Resume, Press::Reset, Press::MainMenu, Press::Back}) {
        std::vector<int> gaps = {0, 1};
        // Only the main menu way keeps the menu up long enough for later presses. The gaps fall
        // early in the collapse, near its end, and just before the scene change at about frame 55.
        if (first == Press::MainMenu) gaps.insert(gaps.end(), {3, 30, 53});
        for (Press second :
             {Press::Resume, Press::Reset, Press::MainMenu, Press::Volume, Press::Back}) {
            for (int gap : gaps) {
                cases.push_back({pressName(first) + "Then" + pressName(second) + "After" +
                                     std::to_string(gap) + "Frames",
                                 first, second, gap});
            }
        }
    }
    return cases;
}

class PauseMenuSecondPress : public PauseMenuTest,
                             public ::testing::WithParamInterface<SecondPressCase> {
  protected:
    // Queues the press for the next frame (a tap on the button where it is now, or the back key).
    void queue(const PauseMenu& menu, Press press, int touchId) {
        if (press == Press::Back) {
            backend->keyReleased(engine::KeyCode::Back);
            return;
        }
        const Element element = press == Press::Resume     ? Element::Resume
                                : press == Press::Reset    ? Element::Reset
                                : press == Press::MainMenu ? Element::MainMenu
                                                           : Element::Volume;
        const engine::Node* node = elementOf(menu, element);
        const engine::Size size = node->getContentSize();
        // The middle is converted from the node's own space at the time of the call, so the tap
        // follows a button that has been moved or scaled.
        backend->tap(node->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f}), touchId);
    }
};

TEST_P(PauseMenuSecondPress, StartsOneSceneChangeOnly) {
    const SecondPressCase& c = GetParam();
    GameStateManager* state = GameStateManager::getInstance();
    state->setSavedLevel(boardOf("X.O.X.O.."));
    state->setSavedPlayerIndex(1);
    PauseMenu* menu = showSettledPauseMenu();

    queue(*menu, c.first, 0);
    if (c.gapFrames > 0) step(c.gapFrames);
    // The back key changes scenes within its own frame, so with a gap of 1 the menu is already
    // gone and its pointer must not be touched.
    if (pauseMenuRunning()) queue(*menu, c.second, 1);
    step(1);
    // Together with the step before it this is 61 frames, enough for the slowest way out even when
    // both presses came in the same frame.
    stepSeconds(1.0);

    engine::Node* destination = runningScene();
    // Long enough for a second change to show itself, even one delayed by another 0.9 s collapse.
    stepSeconds(2.0);
    EXPECT_EQ(runningScene(), destination) << "a second scene change";
    EXPECT_EQ(clicks(), 1);
    // Covers the cases with volume as the second press: a menu that is leaving must not switch the
    // sound.
    EXPECT_TRUE(state->isSFXEnabled());
    // The first press decides the destination, whatever the second one was. Volume is listed only
    // to complete the switch, as no case starts with it.
    switch (c.first) {
        case Press::Resume:
        case Press::Back:
            ASSERT_NE(gameScene(), nullptr);
            EXPECT_EQ(cellsOf(*gameScene()), "X.O.X.O..");
            break;
        case Press::Reset:
            ASSERT_NE(gameScene(), nullptr);
            EXPECT_EQ(cellsOf(*gameScene()), ".........");
            break;
        case Press::MainMenu:
        case Press::Volume:
            EXPECT_TRUE(mainMenuRunning());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Presses, PauseMenuSecondPress, ::testing::ValuesIn(secondPressCases()),
                         CaseName());

// Derived to reuse queue and the case type under a separate set of parameters. Only the first
// press of each case is used.
class PauseMenuDuringTransition : public PauseMenuSecondPress {};

TEST_P(PauseMenuDuringTransition, TakesNoWayOutWhileTheDirectorChangesScenes) {
    PauseMenu* menu = showSettledPauseMenu();
    engine::Scene* elsewhere = engine::Scene::create();
    // The change is requested directly from the director, so it is already pending when the menu
    // receives its press in the next frame.
    director->replaceScene(elsewhere);
    ASSERT_TRUE(director->isInTransition());

    queue(*menu, GetParam().first, 0);
    step(1);

    EXPECT_EQ(runningScene(), elsewhere);
    // A refused press must leave no trace at all: neither a click nor the restore flag.
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_FALSE(GameStateManager::getInstance()->restoreSavedLevel);
    // A full second outlasts the 0.9 s main menu exit, so a way out that had started anyway would
    // replace the scene by now.
    step(60);
    EXPECT_EQ(runningScene(), elsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PauseMenuDuringTransition,
    ::testing::Values(SecondPressCase{"Resume", Press::Resume, Press::Resume, 0},
                      SecondPressCase{"Reset", Press::Reset, Press::Reset, 0},
                      SecondPressCase{"MainMenu", Press::MainMenu, Press::MainMenu, 0},
                      SecondPressCase{"Back", Press::Back, Press::Back, 0}),
    CaseName());

// --- from the game screen and back -------------------------------------------------------------

TEST_F(PauseMenuTest, ResumeBringsTheBoardBackAndResetEmptiesIt) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    ASSERT_NE(screen, nullptr);
    stepSeconds(1.5);
    // X moves first in the centre, cell 4, and O answers in cell 0, which gives the board string
    // expected below.
    for (int cell : {4, 0}) {
        tap(screentest::cellCentre(cell));
        stepSeconds(1.0);
    }
    ASSERT_EQ(cellsOf(*gameScene()), "O...X....");

    auto pauseThenPress = [&](Element element) {
        tapNode(findByName("pauseButton"));
        step(2);
        PauseMenu* menu = find<PauseMenu>();
        // ASSERT macros return from the enclosing function, which must return void. Here that
        // leaves only the lambda, and the test body carries on after it.
        ASSERT_NE(menu, nullptr);
        step(kUsableAfterFrames);
        tapNode(elementOf(*menu, element));
        // The tap's own frame is followed by one that requests the change and one that applies it;
        // three steps leave a frame to spare.
        step(3);
        ASSERT_NE(gameScene(), nullptr);
        stepSeconds(1.5);
    };

    pauseThenPress(Element::Resume);
    EXPECT_EQ(cellsOf(*gameScene()), "O...X....");
    // The flag is down again once the board is back, so the reset that follows does not inherit a
    // pending restore.
    EXPECT_FALSE(GameStateManager::getInstance()->restoreSavedLevel);

    pauseThenPress(Element::Reset);
    EXPECT_EQ(cellsOf(*gameScene()), ".........");
}

}  // namespace

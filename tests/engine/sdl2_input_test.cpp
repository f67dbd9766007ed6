// Platform input through the SDL2 backend: real SDL events pushed into its queue, delivered by the
// director's next frame.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/events.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::Stage;

struct Recorded {
    std::string phase;
    int id;
    engine::Vec2 at;
};

// A listener that takes every touch and writes down what reaches it.
// The record is shared with the listener, which may outlive the test's use of it.
std::shared_ptr<std::vector<Recorded>> listenToTouches(Stage& stage) {
    auto log = std::make_shared<std::vector<Recorded>>();
    auto* listener = engine::TouchListener::create();
    listener->onTouchBegan = [log](engine::Touch* t, engine::Event*) {
        log->push_back({"began", t->id(), t->getLocation()});
        // True takes the touch for this listener, so that its later phases are recorded too.
        return true;
    };
    listener->onTouchMoved = [log](engine::Touch* t, engine::Event*) {
        log->push_back({"moved", t->id(), t->getLocation()});
    };
    listener->onTouchEnded = [log](engine::Touch* t, engine::Event*) {
        log->push_back({"ended", t->id(), t->getLocation()});
    };
    listener->onTouchCancelled = [log](engine::Touch* t, engine::Event*) {
        log->push_back({"cancelled", t->id(), t->getLocation()});
    };
    // A fixed priority ties the listener to no scene node, so these tests need nothing in the
    // scene to receive touches.
    stage.director().getEventDispatcher().addListenerWithFixedPriority(listener, 1);
    return log;
}

// The default 0 stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL made
// up from a finger.
void pushMouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    // Derived from the type so that the two fields of one event cannot contradict each other.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure. A failed ASSERT leaves only this helper, so the calling test is marked as
    // failed but carries on.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushMouseMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    // The mask reports the left button as held in each motion pushed here, whether or not a press
    // was pushed before it.
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    // The fingers share one touch device, so only fingerId tells them apart.
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = finger;
    // SDL gives finger positions as fractions of the window, not pixels: 0.5 in a window 1000
    // pixels wide is column 500.
    event.tfinger.x = x;
    event.tfinger.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // Takes one of the SDL_WINDOWEVENT_ codes; the other fields, the window id among them, stay
    // zero.
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

struct MappingCase {
    const char* name;
    // Window pixels count from the top-left corner with y downwards, while the design point counts
    // from the bottom-left corner with y upwards.
    int windowX;
    int windowY;
    engine::Vec2 design;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2TouchMapping : public ::testing::TestWithParam<MappingCase> {};

// The design area sits at x 200..800 of a 1000 x 1000 window, 1.25 pixels per point.
TEST_P(Sdl2TouchMapping, MousePressInASquareWindowLandsOnTheDesignPoint) {
    // The scale is the smaller of 1000/480 and 1000/800, so 1.25, and the 600 pixel wide content
    // starts at (1000 - 600) / 2 = 200. A pixel maps to x = (windowX - 200) / 1.25 and y = 800 -
    // windowY / 1.25, so the centre (500, 500) becomes (240, 400).
    Stage stage(1000, 1000);
    ASSERT_TRUE(stage.opened());
    auto touches = listenToTouches(stage);
    const MappingCase& c = GetParam();
    pushMouseButton(SDL_MOUSEBUTTONDOWN, c.windowX, c.windowY);
    pushMouseButton(SDL_MOUSEBUTTONUP, c.windowX, c.windowY);
    // Press and release are both in the queue before this one frame, so a single frame has to
    // deliver them both, and in their order.
    stage.director().stepFrames(1);
    // Fatal on purpose: the lines below index the record and would read past its end if a touch
    // were absent.
    ASSERT_EQ(touches->size(), 2U);
    EXPECT_EQ((*touches)[0].phase, "began");
    EXPECT_FLOAT_EQ((*touches)[0].at.x, c.design.x);
    EXPECT_FLOAT_EQ((*touches)[0].at.y, c.design.y);
    EXPECT_EQ((*touches)[1].phase, "ended");
}

// The corner cases pin down both offsets and the flipped y axis. A press in the strip is neither
// dropped nor clamped: column 100 gives (100 - 200) / 1.25 = -80, a point outside the design area.
INSTANTIATE_TEST_SUITE_P(
    Points, Sdl2TouchMapping,
    ::testing::Values(MappingCase{"Centre", 500, 500, {240.0f, 400.0f}},
                      MappingCase{"TopLeftOfTheDesignArea", 200, 0, {0.0f, 800.0f}},
                      MappingCase{"BottomRightOfTheDesignArea", 800, 1000, {480.0f, 0.0f}},
                      MappingCase{"InTheLeftStrip", 100, 500, {-80.0f, 400.0f}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Sdl2Input, MouseDragIsOneTouchThatBeginsMovesAndEnds) {
    Stage stage;
    auto touches = listenToTouches(stage);
    pushMouseMotion(10, 10);  // no button held: not a touch
    // The record starts here: the motion before this press leaves no entry, which is why three
    // records are expected from four events.
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 100, 700);
    pushMouseMotion(150, 650);
    pushMouseButton(SDL_MOUSEBUTTONUP, 150, 650);
    stage.director().stepFrames(1);
    ASSERT_EQ(touches->size(), 3U);
    EXPECT_EQ((*touches)[0].phase, "began");
    EXPECT_EQ((*touches)[1].phase, "moved");
    EXPECT_FLOAT_EQ((*touches)[1].at.x, 150.0f);
    // The window is as large as the design area, so one pixel is one point and only y is flipped:
    // row 650 becomes 800 - 650 = 150.
    EXPECT_FLOAT_EQ((*touches)[1].at.y, 150.0f);
    EXPECT_EQ((*touches)[2].phase, "ended");
}

TEST(Sdl2Input, FingersAreTouchesOfTheirOwnAndMadeUpMouseEventsAreIgnored) {
    Stage stage(1000, 1000);
    auto touches = listenToTouches(stage);
    pushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    // SDL can report a finger a second time as a mouse press. Were this copy counted, the record
    // would hold more than the four entries expected below.
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 500, 500, SDL_TOUCH_MOUSEID);
    // A fraction of 0.2 is column 200, the left edge of the content, and row 0 is its top, so this
    // finger lands on design point (0, 800).
    pushFinger(SDL_FINGERDOWN, 9, 0.2f, 0.0f);
    pushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    pushMouseButton(SDL_MOUSEBUTTONUP, 500, 500, SDL_TOUCH_MOUSEID);
    pushFinger(SDL_FINGERUP, 9, 0.2f, 0.0f);
    stage.director().stepFrames(1);
    ASSERT_EQ(touches->size(), 4U);
    EXPECT_EQ((*touches)[0].phase, "began");
    EXPECT_FLOAT_EQ((*touches)[0].at.x, 240.0f);
    EXPECT_FLOAT_EQ((*touches)[0].at.y, 400.0f);
    EXPECT_EQ((*touches)[1].phase, "began");
    EXPECT_FLOAT_EQ((*touches)[1].at.x, 0.0f);
    EXPECT_FLOAT_EQ((*touches)[1].at.y, 800.0f);
    // The ids need not equal SDL's finger numbers 7 and 9; they only have to differ from each
    // other and from the mouse's 0.
    EXPECT_NE((*touches)[0].id, (*touches)[1].id);
    EXPECT_NE((*touches)[0].id, 0) << "0 is the mouse";
    EXPECT_EQ((*touches)[2].phase, "ended");
    // The fingers lift in the order they came down, and each end has to carry the id its own
    // beginning had, or a listener could not pair them.
    EXPECT_EQ((*touches)[2].id, (*touches)[0].id);
    EXPECT_EQ((*touches)[3].id, (*touches)[1].id);
}

struct KeyCase {
    const char* name;
    SDL_Keycode key;
    engine::KeyCode expected;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Sdl2Keys, ReleasedKeyReachesTheKeyListener) {
    Stage stage;
    // The handlers refer to this local vector, so keys may be delivered only while the test body
    // runs, as the single stepped frame does.
    std::vector<std::pair<engine::KeyCode, bool>> keys;
    auto* listener = engine::KeyListener::create();
    listener->onKeyPressed = [&keys](engine::KeyCode k, engine::Event*) {
        keys.emplace_back(k, true);
    };
    listener->onKeyReleased = [&keys](engine::KeyCode k, engine::Event*) {
        keys.emplace_back(k, false);
    };
    stage.director().getEventDispatcher().addListenerWithFixedPriority(listener, 1);
    pushKey(SDL_KEYDOWN, GetParam().key);
    pushKey(SDL_KEYUP, GetParam().key);
    stage.director().stepFrames(1);
    // Compared as a whole, so a repeated, additional or swapped press or release fails as well as
    // a wrong code.
    const std::vector<std::pair<engine::KeyCode, bool>> expected{{GetParam().expected, true},
                                                                 {GetParam().expected, false}};
    EXPECT_EQ(keys, expected);
}

// The digits are tried at both ends and in the middle of 1..9, on the number row and on the
// keypad. Zero belongs to neither range and has to come out as Other rather than as a neighbour of
// 1 or 9.
INSTANTIATE_TEST_SUITE_P(
    Keys, Sdl2Keys,
    ::testing::Values(KeyCase{"EscapeIsBack", SDLK_ESCAPE, engine::KeyCode::Back},
                      KeyCase{"BackspaceIsBack", SDLK_BACKSPACE, engine::KeyCode::Back},
                      KeyCase{"AndroidBackIsBack", SDLK_AC_BACK, engine::KeyCode::Back},
                      KeyCase{"LetterIsOther", SDLK_a, engine::KeyCode::Other},
                      KeyCase{"RowOneIsDigit1", SDLK_1, engine::KeyCode::Digit1},
                      KeyCase{"RowFiveIsDigit5", SDLK_5, engine::KeyCode::Digit5},
                      KeyCase{"RowNineIsDigit9", SDLK_9, engine::KeyCode::Digit9},
                      KeyCase{"RowZeroIsOther", SDLK_0, engine::KeyCode::Other},
                      KeyCase{"KeypadOneIsDigit1", SDLK_KP_1, engine::KeyCode::Digit1},
                      KeyCase{"KeypadFiveIsDigit5", SDLK_KP_5, engine::KeyCode::Digit5},
                      KeyCase{"KeypadNineIsDigit9", SDLK_KP_9, engine::KeyCode::Digit9},
                      KeyCase{"KeypadZeroIsOther", SDLK_KP_0, engine::KeyCode::Other}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct WindowCase {
    const char* name;
    std::vector<Uint8> events;
    // The exact calls in order, so an empty list demands that the application hears nothing.
    std::vector<std::string> appCalls;
    bool ends;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2WindowState : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Sdl2WindowState, WindowEventsReachTheApplication) {
    Stage stage;
    // The whole sequence is queued before the one frame, so later events are handled with the
    // state left by the earlier ones of the same batch.
    for (Uint8 event : GetParam().events) pushWindowEvent(event);
    stage.director().stepFrames(1);
    EXPECT_EQ(stage.app().calls, GetParam().appCalls);
    EXPECT_EQ(stage.director().isEnding(), GetParam().ends);
}

// Together the cases fix the rules: foreground only follows an earlier background, background is
// not repeated while the window is already minimised, and closing sends the background call first
// unless it was already sent.
INSTANTIATE_TEST_SUITE_P(
    Events, Sdl2WindowState,
    ::testing::Values(
        WindowCase{"MinimiseIsBackground", {SDL_WINDOWEVENT_MINIMIZED}, {"background"}, false},
        WindowCase{"RestoreAfterMinimiseIsForeground",
                   {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                   {"background", "foreground"},
                   false},
        WindowCase{"RestoreFromMaximisedIsNothing", {SDL_WINDOWEVENT_RESTORED}, {}, false},
        WindowCase{"MinimiseTwiceIsOneBackground",
                   {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED},
                   {"background"},
                   false},
        WindowCase{"CloseIsBackgroundThenEnd", {SDL_WINDOWEVENT_CLOSE}, {"background"}, true},
        WindowCase{"CloseWhileMinimisedEndsWithoutASecondBackground",
                   {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_CLOSE},
                   {"background"},
                   true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Sdl2Input, QuitEventIsBackgroundThenEndOnce) {
    Stage stage;
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // SDL can send a quit of its own once the last window is closed, so both events may arrive in
    // the same frame. They have to count as one ending with a single background call.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    stage.director().stepFrames(1);
    EXPECT_EQ(stage.app().calls, std::vector<std::string>{"background"});
    EXPECT_TRUE(stage.director().isEnding());
}

TEST(Sdl2Input, MinimisingCancelsATouchInProgress) {
    Stage stage;
    auto touches = listenToTouches(stage);
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 100, 100);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // The touch is already over when this release arrives, so it must add neither an end nor a
    // second cancel: two records, not three.
    pushMouseButton(SDL_MOUSEBUTTONUP, 100, 100);
    stage.director().stepFrames(1);
    ASSERT_EQ(touches->size(), 2U);
    EXPECT_EQ((*touches)[0].phase, "began");
    EXPECT_EQ((*touches)[1].phase, "cancelled");
}

}  // namespace

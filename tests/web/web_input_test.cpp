// The web backend's input rules (engine/backends/web/web_input.cpp), on the desktop: the page's
// queued pointers, keys, back button and visibility become the director's touches, keys and
// background / foreground exactly as the desktop backend's SDL events do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/headless_backend.h"
#include "web_input.h"

namespace {

using engine::web::InputTranslator;
using engine::web::kMousePointer;
using engine::web::WebInputKind;

// Keeps counts rather than flags, so a test can tell one background change from two: a repeated
// Hidden that got through would leave 2, not 1.
class CountingApp : public engine::Application {
  public:
    bool onLaunched() override { return true; }
    void onEnterBackground() override { ++backgrounds; }
    void onEnterForeground() override { ++foregrounds; }
    int backgrounds = 0;
    int foregrounds = 0;
};

// Everything the dispatcher hands on, one line each: "began 0 240 400", "key back pressed", ...
class WebInputTest : public ::testing::Test {
  protected:
    // Wires the whole path a test observes: send() feeds the translator, the translator drives the
    // director, and the director's dispatcher calls these listeners, which append to `lines`. The
    // callbacks capture `this` and the application is passed by address, so both refer to this one
    // fixture object.
    WebInputTest() : director_(std::make_unique<engine::HeadlessBackend>()) {
        director_.setApplication(&app_);
        auto* touches = engine::TouchListener::create();
        touches->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
            heard("began", *touch);
            return true;
        };
        touches->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
            heard("moved", *touch);
        };
        touches->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
            heard("ended", *touch);
        };
        // Only the id is logged, because a cancel has no meaningful position here; the tests send
        // it with the default 0, 0.
        touches->onTouchCancelled = [this](engine::Touch* touch, engine::Event*) {
            lines.push_back("cancelled " + std::to_string(touch->id()));
        };
        director_.getEventDispatcher().addListenerWithFixedPriority(touches, 1);
        auto* keys = engine::KeyListener::create();
        keys->onKeyPressed = [this](engine::KeyCode key, engine::Event*) {
            heardKey(key, "pressed");
        };
        keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
            heardKey(key, "released");
        };
        director_.getEventDispatcher().addListenerWithFixedPriority(keys, 2);
    }

    // A 960 x 1600 buffer: the design area at twice its size, no strips.
    void send(WebInputKind kind, int pointer, float x = 0.0f, float y = 0.0f) {
        input_.handle(kind, pointer, {x, y}, director_, {960.0f, 1600.0f});
    }

    // The casts drop any fraction, so the tests use even buffer coordinates, which halve to whole
    // design points.
    void heard(const char* what, const engine::Touch& touch) {
        lines.push_back(std::string(what) + " " + std::to_string(touch.id()) + " " +
                        std::to_string(static_cast<int>(touch.getLocation().x)) + " " +
                        std::to_string(static_cast<int>(touch.getLocation().y)));
    }
    // Any key that is neither Back nor Other must be a digit, since the result of digitOf is
    // dereferenced without a check. A further kind of key code needs its own branch before that
    // one.
    void heardKey(engine::KeyCode key, const char* how) {
        std::string name = key == engine::KeyCode::Back    ? "back"
                           : key == engine::KeyCode::Other ? "other"
                                                           : std::to_string(*engine::digitOf(key));
        lines.push_back("key " + name + " " + how);
    }

    // Declared before the director, which is given its address, so it is built first and destroyed
    // last.
    CountingApp app_;
    engine::Director director_;
    InputTranslator input_;
    // Compared whole and in order, so an event that should have been swallowed fails a test just
    // as a missing one does.
    std::vector<std::string> lines;
};

TEST_F(WebInputTest, TheMouseIsTouchZeroWhileItsButtonIsDownInDesignPoints) {
    send(WebInputKind::PointerMove, kMousePointer, 100, 100);  // hovering: nothing
    send(WebInputKind::PointerDown, kMousePointer, 480, 800);
    send(WebInputKind::PointerDown, kMousePointer, 10, 10);  // a second press while down: nothing
    send(WebInputKind::PointerMove, kMousePointer, 0, 1600);
    send(WebInputKind::PointerUp, kMousePointer, 960, 0);
    send(WebInputKind::PointerUp, kMousePointer, 960, 0);  // released twice: once
    // The end is logged where the button came up, (960, 0) giving 480 800, and not at the last
    // move, which was 0 0.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"began 0 240 400", "moved 0 0 0", "ended 0 480 800"}));
}

TEST_F(WebInputTest, FingersGetTouchIdsFromOneUpAndEndOrCancelOnTheirOwn) {
    send(WebInputKind::PointerDown, 7, 96, 160);
    send(WebInputKind::PointerDown, 9, 192, 320);
    send(WebInputKind::PointerDown, 7, 0, 0);  // already down
    send(WebInputKind::PointerMove, 9, 288, 480);
    send(WebInputKind::PointerMove, 3, 288, 480);  // never went down: a pen hovering
    send(WebInputKind::PointerCancel, 7);
    send(WebInputKind::PointerUp, 9, 288, 480);
    send(WebInputKind::PointerDown, 7, 96, 160);  // a new touch of a known finger: a new id
    // Ids are handed out in order of going down, whatever the page's own pointer number: 7 gets 1
    // and 9 gets 2. When 7 returns it gets 3, although 1 and 2 are both finished by then.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"began 1 48 720", "began 2 96 640", "moved 2 144 560",
                                        "cancelled 1", "ended 2 144 560", "began 3 48 720"}));
}

TEST_F(WebInputTest, KeysAndTheBrowsersBackButton) {
    struct Case {
        WebInputKind kind;
        int number;
        std::vector<std::string> heard;
    };
    // Numbers 11 and 19 give the digits 1 and 9, while 20, just past them, reads as other. The
    // releases are sent with no press of the same key before them. A single Back event must yield
    // both a press and a release.
    const std::vector<Case> cases{
        {WebInputKind::KeyDown, 1, {"key back pressed"}},
        {WebInputKind::KeyUp, 1, {"key back released"}},
        {WebInputKind::KeyDown, 11, {"key 1 pressed"}},
        {WebInputKind::KeyUp, 19, {"key 9 released"}},
        {WebInputKind::KeyDown, 0, {"key other pressed"}},
        {WebInputKind::KeyDown, 20, {"key other pressed"}},
        {WebInputKind::Back, 0, {"key back pressed", "key back released"}},
    };
    for (const Case& c : cases) {
        // All cases share one translator and one log, so the log is emptied to leave just this
        // case's lines.
        lines.clear();
        send(c.kind, c.number);
        EXPECT_EQ(lines, c.heard) << static_cast<int>(c.kind) << " " << c.number;
    }
}

TEST_F(WebInputTest, HidingThePageIsTheBackgroundOnceAndCancelsTouchesInProgress) {
    send(WebInputKind::PointerDown, kMousePointer, 480, 800);
    send(WebInputKind::PointerDown, 4, 480, 800);
    send(WebInputKind::Shown, 0);  // not hidden yet: no foreground
    send(WebInputKind::Hidden, 0);
    send(WebInputKind::Hidden, 0);
    EXPECT_TRUE(input_.inBackground());
    EXPECT_EQ(app_.backgrounds, 1);
    // Still zero, which shows that the Shown sent before the first Hidden was ignored.
    EXPECT_EQ(app_.foregrounds, 0);
    // While hidden no touch or key gets through, and the cancelled ones never end.
    send(WebInputKind::PointerUp, kMousePointer, 480, 800);
    send(WebInputKind::PointerDown, 5, 480, 800);
    send(WebInputKind::KeyDown, 1);
    send(WebInputKind::Shown, 0);
    send(WebInputKind::Shown, 0);
    EXPECT_EQ(app_.foregrounds, 1);
    send(WebInputKind::PointerDown, kMousePointer, 960, 1600);
    // The mouse press after the return begins touch 0 afresh, so hiding the page also cleared the
    // button's held state; otherwise it would be dropped as a second press.
    EXPECT_EQ(lines, (std::vector<std::string>{"began 0 240 400", "began 1 240 400", "cancelled 0",
                                               "cancelled 1", "began 0 480 0"}));
}

}  // namespace

// The touch trap a pop-up lies on: what is in front of it still gets touches, nothing of the screen
// below it does, and keys and named events pass.
#include <ostream>
#include <string>

#include "engine/events.h"
#include "engine/scene.h"
#include "engine/touch_trap.h"
#include "engine/widgets.h"
#include "services_test_support.h"

namespace {

using engine::Button;
using engine::Vec2;
using services_test::CaseName;
using services_test::writePng;

// A screen with a button and a backdrop that listens to touches, keys and a named event, and a
// pop-up in front of it: a trap as its back-most child and a button of its own.
class TouchTrapTest : public services_test::HeadlessTest {
  protected:
    // Builds the scene so that a touch is offered from front to back: pop-up button, trap, screen
    // button, backdrop, then the unbound listener. The pop-up has order 1 against the screen's 0,
    // and -1 puts the trap and the backdrop behind their sibling buttons. The two buttons are 200
    // apart and 50 high, so one tap cannot hit both.
    TouchTrapTest() : resources_(folder_.path(), {"res"}) {
        writePng(resource("res/btn.png"), 100, 50);
        scene_ = engine::Scene::create();
        director_->runWithScene(scene_);

        screen_ = engine::Node::create();
        scene_->addChild(screen_, 0, "screen");
        engine::Node* backdrop = engine::Node::create();
        screen_->addChild(backdrop, -1, "backdrop");
        auto* touches = engine::TouchListener::create();
        touches->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++backdropTouches_;
            // Returning true accepts the touch but does not swallow it, so the unbound listener is
            // asked as well and one tap can count twice below the trap.
            return true;
        };
        dispatcher().addListenerWithSceneGraphPriority(touches, backdrop);
        auto* keys = engine::KeyListener::create();
        keys->onKeyReleased = [this](engine::KeyCode, engine::Event*) { ++backdropKeys_; };
        dispatcher().addListenerWithSceneGraphPriority(keys, backdrop);
        dispatcher().addListenerWithSceneGraphPriority(
            engine::CustomListener::create("refresh",
                                           [this](engine::CustomEvent*) { ++backdropEvents_; }),
            backdrop);
        // Unbound touch listeners come after every bound one.
        auto* unbound = engine::TouchListener::create();
        unbound->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++unboundTouches_;
            return true;
        };
        dispatcher().addListenerWithFixedPriority(unbound, 1);
        screenButton_ = addButton(screen_, {240, 400}, screenClicks_);

        popup_ = engine::Node::create();
        scene_->addChild(popup_, 1, "popup");
        trap_ = engine::TouchTrap::create();
        popup_->addChild(trap_, -1, "trap");
        popupButton_ = addButton(popup_, {240, 200}, popupClicks_);
        // One frame runs before the test body, so the scene is up when the first tap comes.
        director_->stepFrames(1);
    }

    // The listener keeps a reference to the counter, so pass a member of the fixture and not a
    // local that ends before the button does.
    Button* addButton(engine::Node* parent, Vec2 at, int& clicks) {
        Button* button = Button::create("btn.png");
        button->setPosition(at);
        button->addClickListener([&clicks](engine::Ref*) { ++clicks; });
        parent->addChild(button);
        return button;
    }

    engine::EventDispatcher& dispatcher() { return director_->getEventDispatcher(); }

    // Runs a frame after the tap so that the counters can be read as soon as this returns.
    void tap(Vec2 point) {
        backend_->tap(point);
        director_->stepFrames(1);
    }

    services_test::ScopedResources resources_;
    engine::Scene* scene_ = nullptr;
    engine::Node* screen_ = nullptr;
    engine::Node* popup_ = nullptr;
    // A plain pointer that does not keep the trap alive; a test that takes it out of the tree
    // needs a RefPtr first.
    engine::TouchTrap* trap_ = nullptr;
    Button* screenButton_ = nullptr;
    Button* popupButton_ = nullptr;
    int screenClicks_ = 0;
    int popupClicks_ = 0;
    int backdropTouches_ = 0;
    int unboundTouches_ = 0;
    int backdropKeys_ = 0;
    int backdropEvents_ = 0;
};

struct TrapCase {
    std::string name;
    // Makes gtest print the case's name in its messages in place of the struct's raw bytes.
    friend void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }
    Vec2 point;
    bool popupShown;
    bool popupButtonEnabled;
    int popupClicks;
    int screenClicks;
    int belowTouches;  // the backdrop and the unbound listener (neither swallows), together
    int taken;
};

class TrappedTap : public TouchTrapTest, public ::testing::WithParamInterface<TrapCase> {};

// Visibility and the button's state are changed right before the tap with no frame between, so
// both must take effect at once.
TEST_P(TrappedTap, ReachesWhatIsInFrontOfTheTrapOnly) {
    const TrapCase& c = GetParam();
    popup_->setVisible(c.popupShown);
    popupButton_->setEnabled(c.popupButtonEnabled);
    tap(c.point);
    EXPECT_EQ(popupClicks_, c.popupClicks);
    EXPECT_EQ(screenClicks_, c.screenClicks);
    EXPECT_EQ(backdropTouches_ + unboundTouches_, c.belowTouches);
    EXPECT_EQ(trap_->takenTouches(), c.taken);
}

// A disabled button passes the touch on, but the trap behind it takes it, so taken is 1 and the
// screen gets nothing. With the pop-up hidden the trap takes nothing either: a tap on the screen
// button gives one click and stops there, while a tap at (20, 20) reaches both the backdrop and
// the unbound listener, 1 + 1 = 2.
INSTANTIATE_TEST_SUITE_P(
    Taps, TrappedTap,
    ::testing::Values(
        TrapCase{"PopUpButtonGetsItsClick", {240, 200}, true, true, 1, 0, 0, 0},
        TrapCase{"ScreenButtonUnderThePopUpIsNeverAsked", {240, 400}, true, true, 0, 0, 0, 1},
        TrapCase{"ATapBesideEverythingIsTaken", {20, 20}, true, true, 0, 0, 0, 1},
        TrapCase{"ADisabledPopUpButtonLetsTheTouchOnlyAsFarAsTheTrap",
                 {240, 200},
                 true,
                 false,
                 0,
                 0,
                 0,
                 1},
        TrapCase{"AHiddenPopUpLetsTheScreenButtonBeClicked", {240, 400}, false, true, 0, 1, 0, 0},
        TrapCase{"AHiddenPopUpLetsTheBackdropBeTouched", {20, 20}, false, true, 0, 0, 2, 0}),
    CaseName{});

TEST_F(TouchTrapTest, KeysAndNamedEventsStillReachTheScreenBelow) {
    backend_->keyReleased(engine::KeyCode::Back);
    // The key goes in through the backend and needs a frame to arrive, whereas the named event is
    // dispatched directly.
    director_->stepFrames(1);
    dispatcher().dispatchCustomEvent("refresh");
    EXPECT_EQ(backdropKeys_, 1);
    EXPECT_EQ(backdropEvents_, 1);
    EXPECT_EQ(trap_->takenTouches(), 0);
}

TEST_F(TouchTrapTest, RemovingTheTrapLetsTouchesThroughAndAddingItAgainStopsThem) {
    // Keeps the trap alive while it has no parent, so that the same object can be added again.
    engine::RefPtr<engine::TouchTrap> trap(trap_);
    tap({240, 400});
    EXPECT_EQ(screenClicks_, 0);
    trap_->removeFromParent();
    tap({240, 400});
    EXPECT_EQ(screenClicks_, 1);
    tap({20, 20});
    EXPECT_EQ(backdropTouches_, 1);
    // The order -1 is given again to put the trap back behind the pop-up's button.
    popup_->addChild(trap_, -1);
    tap({240, 400});
    EXPECT_EQ(screenClicks_, 1);
    // The first and the last tap were taken, and the count outlasts the removal: 1 + 1 = 2.
    EXPECT_EQ(trap_->takenTouches(), 2);
}

TEST_F(TouchTrapTest, ClosingThePopUpWithItsOwnButtonFreesTheScreenAtOnce) {
    // The pop-up is removed from within its own button's click, so the button must survive its own
    // handler. Nothing here holds the pop-up afterwards, so its pointers must not be used again.
    popupButton_->addClickListener([this](engine::Ref*) { popup_->removeFromParent(); });
    tap({240, 200});
    tap({240, 400});
    EXPECT_EQ(screenClicks_, 1);
}

}  // namespace

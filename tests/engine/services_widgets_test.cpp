// Text and button widgets on the headless backend: sizes, draw items, and touches through the
// dispatcher as a player would make them.
#include "engine/events.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "services_test_support.h"

namespace {

using engine::Button;
using engine::Vec2;
using services_test::CaseName;
using services_test::LogCapture;
using services_test::writeFile;
using services_test::writePng;

// Fixture for all the tests here: a running scene with a touch listener behind the widgets. A
// touch is either taken by a button, seen in clicks_, or falls through, seen in touchesBelow_, so
// a test can tell a swallowed touch from a missed one.
class Widgets : public services_test::HeadlessTest {
  protected:
    Widgets() : resources_(folder_.path(), {"res"}) {
        std::filesystem::create_directories(resource("res"));
        std::filesystem::copy_file(TRELLINE_TEST_FONT, resource("res/CoveredByYourGrace.ttf"));
        // The three pictures share one size, so the button stays 100 x 50 in each state and the
        // touch points in the tests can be fixed numbers.
        writePng(resource("res/btn.png"), 100, 50);
        writePng(resource("res/btn_down.png"), 100, 50);
        writePng(resource("res/btn_gray.png"), 100, 50);
        scene_ = engine::Scene::create();
        director_->runWithScene(scene_);
        // Everything a button lets through lands here, behind the button.
        auto* below = engine::TouchListener::create();
        below->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBelow_;
            return true;
        };
        // The listener is tied to the scene node, so a button added under the scene is in front
        // and is offered the touch first.
        director_->getEventDispatcher().addListenerWithSceneGraphPriority(below, scene_);
        director_->stepFrames(1);
    }

    // Adds to the scene when parent is null. The position is relative to the parent, so (240, 400)
    // is also the world centre only while the parent is unmoved and unscaled. The parent holds the
    // button; the returned pointer does not keep it alive.
    Button* addButton(engine::Node* parent = nullptr) {
        Button* button = Button::create("btn.png", "btn_down.png", "btn_gray.png");
        button->setName("btn_yes");
        button->setPosition(240, 400);
        button->addClickListener([this](engine::Ref* sender) {
            ++clicks_;
            lastSender_ = sender;
        });
        (parent != nullptr ? parent : scene_)->addChild(button);
        return button;
    }

    // Runs a frame after the touch, so the checks that follow see the state once a whole frame has
    // passed.
    void tap(Vec2 point) {
        backend_->tap(point);
        director_->stepFrames(1);
    }

    // Runs a frame before looking, so changes made since the last frame are in the result. The
    // item describes that one frame: fetch it again after changing the widget.
    const engine::DrawItem* drawnNamed(const std::string& name) {
        director_->stepFrames(1);
        return backend_->lastFrame().findByName(name);
    }

    services_test::ScopedResources resources_;
    engine::Scene* scene_ = nullptr;
    int touchesBelow_ = 0;
    int clicks_ = 0;
    engine::Ref* lastSender_ = nullptr;
};

TEST_F(Widgets, TextIsAsLargeAsTheBackendMeasuresIt) {
    engine::Text* text = engine::Text::create("Jugador 1", "CoveredByYourGrace.ttf", 28);
    const std::string font = resource("res/CoveredByYourGrace.ttf").string();
    EXPECT_EQ(text->getContentSize(), backend_->measureText(font, 28, "Jugador 1"));
    // A copy, so the later setters cannot alter the size being compared against. No frame runs in
    // this test, so each setter has to measure again by itself.
    const engine::Size before = text->getContentSize();
    text->setString("Jugador 1 ganó");
    EXPECT_GT(text->getContentSize().width, before.width);
    text->setFontSize(56);
    EXPECT_GT(text->getContentSize().height, before.height);
    EXPECT_EQ(text->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
}

TEST_F(Widgets, TextDrawsWithTheFontsFullPathAndItsColour) {
    engine::Text* text = engine::Text::create("You", "CoveredByYourGrace.ttf", 24);
    text->setName("lblXPlayer");
    text->setTextColor({255, 255, 0, 200});
    text->setPosition(100, 700);
    text->setOpacity(128);
    scene_->addChild(text);
    const engine::DrawItem* item = drawnNamed("lblXPlayer");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, engine::DrawItem::Kind::Text);
    EXPECT_EQ(item->text, "You");
    EXPECT_EQ(item->font, resource("res/CoveredByYourGrace.ttf").string());
    EXPECT_EQ(item->fontSize, 24);
    // The colour's alpha and the node's opacity reach the backend as two separate values. Were
    // they multiplied together, 200 and 128 would give an alpha of about 100 here.
    EXPECT_EQ(item->textColor, (engine::Color4{255, 255, 0, 200}));
    EXPECT_EQ(item->opacity, 128);
    EXPECT_EQ(item->position, (Vec2{100, 700}));
}

TEST_F(Widgets, TextWithAMissingFontKeepsTheNameAndLogsOnce) {
    // Has to exist before the text is created, because the missing font may be reported during
    // creation.
    LogCapture log;
    engine::Text* text = engine::Text::create("Loading . . .", "Neuron W03 Demibold.ttf", 40);
    text->setName("waiting");
    scene_->addChild(text);
    // Changing the string makes the text measure itself again with the same missing font. The log
    // count is taken after this and a drawn frame, so a message per lookup would show up as more
    // than one.
    text->setString("Loading . .");
    const engine::DrawItem* item = drawnNamed("waiting");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->font, "Neuron W03 Demibold.ttf");
    EXPECT_EQ(log.countContaining("Neuron W03 Demibold.ttf"), 1u) << log.all();
    // Even without its font the text gets a usable width instead of collapsing to nothing.
    EXPECT_GT(text->getContentSize().width, 0.0f);
}

// One tap and its expected outcome. In each row clicks and reachesBelow are opposites: the button
// either takes the touch or lets it through.
struct TapCase {
    const char* name;
    bool enabled;
    bool visible;
    bool parentVisible;
    Vec2 point;
    bool clicks;
    bool reachesBelow;
};

// Each case runs on a fresh fixture, so both counters start at zero.
class ButtonTap : public Widgets, public ::testing::WithParamInterface<TapCase> {};

// The holder stays at the origin, so the button's own position is its world position. The edge
// belongs to the button: x 290 is a hit and x 291 a miss. Hiding the holder must block the button
// as well, although the button's own visible flag remains true.
TEST_P(ButtonTap, ClicksOnlyWhenEnabledShownAndHitAndSwallowsWhatItTakes) {
    const TapCase& c = GetParam();
    engine::Node* holder = engine::Node::create();
    scene_->addChild(holder);
    Button* button = addButton(holder);
    button->setEnabled(c.enabled);
    button->setVisible(c.visible);
    holder->setVisible(c.parentVisible);
    director_->stepFrames(1);
    tap(c.point);
    EXPECT_EQ(clicks_, c.clicks ? 1 : 0);
    EXPECT_EQ(touchesBelow_, c.reachesBelow ? 1 : 0);
    if (c.clicks) {
        EXPECT_EQ(lastSender_, button);
    }
    // Holds for every case, whether the button was pressed and released or was not touched at all.
    EXPECT_FALSE(button->isPressed());
}

// The button is 100 x 50 centred on (240, 400): x 190..290, y 375..425.
INSTANTIATE_TEST_SUITE_P(
    Taps, ButtonTap,
    ::testing::Values(TapCase{"Centre", true, true, true, {240, 400}, true, false},
                      TapCase{"NearTheCorner", true, true, true, {191, 424}, true, false},
                      TapCase{"RightEdge", true, true, true, {290, 400}, true, false},
                      TapCase{"JustOutsideRight", true, true, true, {291, 400}, false, true},
                      TapCase{"JustAbove", true, true, true, {240, 426}, false, true},
                      TapCase{"FarAway", true, true, true, {20, 20}, false, true},
                      TapCase{"Disabled", false, true, true, {240, 400}, false, true},
                      TapCase{"Hidden", true, false, true, {240, 400}, false, true},
                      TapCase{"ParentHidden", true, true, false, {240, 400}, false, true}),
    CaseName());

TEST_F(Widgets, ButtonHitAreaFollowsItsWorldTransform) {
    engine::Node* holder = engine::Node::create();
    holder->setPosition(100, 0);
    holder->setScale(2.0f);
    scene_->addChild(holder);
    Button* button = addButton(holder);
    button->setPosition(50, 100);  // world centre (200, 200), 200 x 100 on screen
    director_->stepFrames(1);
    // On screen the button spans x 100..300 and y 150..250. This point lies inside that, but
    // outside an unscaled 100 x 50 box around the same centre, so the hit test has to apply the
    // parent's scale.
    tap({290, 245});
    EXPECT_EQ(clicks_, 1);
    // Ten units past the right edge at 300. The click count stays at 1, and this is the one touch
    // that reaches the listener below.
    tap({310, 200});
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(touchesBelow_, 1);
}

TEST_F(Widgets, PressShowsThePressedPictureAndZoomsUntilTheFingerLeaves) {
    Button* button = addButton();
    button->setScale(2.0f);
    director_->stepFrames(1);
    backend_->touchBegan({240, 400});
    const engine::DrawItem* item = drawnNamed("btn_yes");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(item->picture, resource("res/btn_down.png").string());
    // The zoom is relative to the button's own scale: 2.0 x 1.1 = 2.2, where adding 0.1 outright
    // would give 2.1. No zoom setter is called, so this also pins the defaults.
    EXPECT_FLOAT_EQ(button->getScale(), 2.2f);

    // Leaving the button restores its look but does not end the touch, which the button goes on
    // following.
    backend_->touchMoved({20, 20});
    item = drawnNamed("btn_yes");
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(item->picture, resource("res/btn.png").string());
    EXPECT_FLOAT_EQ(button->getScale(), 2.0f);

    // Back inside with the same finger: the button is pressed again without a new touchBegan.
    backend_->touchMoved({250, 400});
    director_->stepFrames(1);
    EXPECT_TRUE(button->isPressed());
    // Lifting outside gives no click, even though the button was pressed just before, and the
    // scale returns to 2.0 rather than 1.0.
    backend_->touchEnded({20, 20});
    director_->stepFrames(1);
    EXPECT_EQ(clicks_, 0);
    EXPECT_FLOAT_EQ(button->getScale(), 2.0f);
}

// The button starts at scale 1.0, so pressedScale is 1.0 + zoom when pressZoom is on. A negative
// zoom shrinks it, and with pressZoom off the amount is ignored.
struct ZoomCase {
    const char* name;
    bool pressZoom;
    float zoom;
    float pressedScale;
};

class PressZoom : public Widgets, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(PressZoom, ScalesByTheZoomAmountWhilePressed) {
    Button* button = addButton();
    button->setPressedActionEnabled(GetParam().pressZoom);
    button->setZoomScale(GetParam().zoom);
    director_->stepFrames(1);
    backend_->touchBegan({240, 400});
    director_->stepFrames(1);
    EXPECT_FLOAT_EQ(button->getScale(), GetParam().pressedScale);
    backend_->touchEnded({240, 400});
    director_->stepFrames(1);
    // The scale returns to its starting value in each case, and the click arrives with or without
    // a zoom.
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(clicks_, 1);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PressZoom,
                         ::testing::Values(ZoomCase{"Grows", true, 0.1f, 1.1f},
                                           ZoomCase{"Shrinks", true, -0.1f, 0.9f},
                                           ZoomCase{"Off", false, 0.1f, 1.0f}),
                         CaseName());

TEST_F(Widgets, DisabledButtonShowsItsDisabledPicture) {
    Button* button = addButton();
    button->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(drawnNamed("btn_yes")->picture, resource("res/btn_gray.png").string());
    button->setEnabled(true);
    EXPECT_EQ(drawnNamed("btn_yes")->picture, resource("res/btn.png").string());
}

TEST_F(Widgets, DisablingAPressedButtonCancelsTheClick) {
    Button* button = addButton();
    director_->stepFrames(1);
    backend_->touchBegan({240, 400});
    director_->stepFrames(1);
    button->setEnabled(false);
    // Checked before another frame runs, so setEnabled itself has to undo the press zoom.
    EXPECT_EQ(button->getScale(), 1.0f);
    // The finger lifts over the button, yet the press was already dropped, so no click may follow.
    backend_->touchEnded({240, 400});
    director_->stepFrames(1);
    EXPECT_EQ(clicks_, 0);
}

TEST_F(Widgets, ButtonFromSheetFramesShowsEachState) {
    writePng(resource("res/sheet.png"), 30, 10);
    writeFile(
        resource("res/sheet.plist"),
        "<plist "
        "version=\"1.0\"><dict><key>texture</key><string>sheet.png</string><key>frames</key><dict>"
        "<key>on.png</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
        "<key>width</key><integer>10</integer><key>height</key><integer>10</integer></dict>"
        "<key>gray.png</key><dict><key>x</key><integer>20</integer><key>y</key><integer>0</integer>"
        "<key>width</key><integer>10</integer><key>height</key><integer>10</integer></dict>"
        "</dict></dict></plist>");
    // The sheet has to be in the cache before the button is created, since the button finds its
    // frames there by name.
    ASSERT_TRUE(director_->getSpriteFrameCache().addSheet("sheet.plist"));
    Button* button = Button::create("on.png", "", "gray.png", Button::TextureSource::Frame);
    button->setName("online");
    scene_->addChild(button);
    // The size comes from the 10 x 10 frame, not from the 30 x 10 sheet picture.
    EXPECT_EQ(button->getContentSize(), (engine::Size{10, 10}));
    EXPECT_EQ(drawnNamed("online")->frame, "on.png");
    button->setEnabled(false);
    EXPECT_EQ(drawnNamed("online")->frame, "gray.png");
}

TEST_F(Widgets, ButtonWithMissingPicturesIsStillMadeAndSaysWhy) {
    LogCapture log;
    // A missing picture is logged rather than answered with null, so callers can go on using the
    // button. The second half checks the same for sheet frames.
    Button* button = Button::create("absent.png", "", "", Button::TextureSource::File);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(log.countContaining("absent.png"), 1u) << log.all();
    Button* framed = Button::create("Absent_Frame.png", "", "", Button::TextureSource::Frame);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(log.countContaining("Absent_Frame.png"), 1u) << log.all();
}

TEST_F(Widgets, TitleIsACentredTextChildWithItsFontSizeAndColour) {
    Button* button = addButton();
    button->setTitleText("1 Player");
    button->setTitleColor({0, 0, 0});
    button->setTitleFontName("CoveredByYourGrace.ttf");
    button->setTitleFontSize(28);
    engine::Text* title = button->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(button->getTitleText(), "1 Player");
    EXPECT_EQ(title->getParent(), button);
    // In the button's own space the origin is its lower left corner, so the centre of 100 x 50 is
    // (50, 25). On screen that corner is at (190, 375), which puts the title at (240, 400).
    EXPECT_EQ(title->getPosition(), (Vec2{50, 25}));
    EXPECT_EQ(title->getTextColor(), (engine::Color4{0, 0, 0, 255}));
    EXPECT_EQ(title->getFontSize(), 28);
    director_->stepFrames(1);
    const auto& items = backend_->lastFrame().items();
    // Searched by text because the title was given no name to look up.
    const auto text = std::find_if(items.begin(), items.end(),
                                   [](const engine::DrawItem& i) { return i.text == "1 Player"; });
    ASSERT_NE(text, items.end());
    EXPECT_EQ(text->position, (Vec2{240, 400}));
}

TEST_F(Widgets, ButtonRemovedByItsOwnClickHandlerIsSafe) {
    Button* button = addButton();
    // Replaces the listener set by addButton. If both were kept, one tap would count two clicks.
    button->addClickListener([this](engine::Ref* sender) {
        ++clicks_;
        // Drops the parent's hold on the button while its click is still being delivered, so the
        // engine has to keep it alive until the handler returns. The test does not touch the
        // button pointer after this.
        static_cast<Button*>(sender)->removeFromParent();
    });
    director_->stepFrames(1);
    tap({240, 400});
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(scene_->getChildByName("btn_yes"), nullptr);
    tap({240, 400});
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(touchesBelow_, 1);
}

TEST_F(Widgets, ButtonOffStageTakesNoTouches) {
    Button* button = addButton();
    director_->stepFrames(1);
    EXPECT_EQ(director_->getEventDispatcher().listenersForNode(button).size(), 1u);
    // Keeps the button alive once its parent lets go, so it can be inspected and added again.
    engine::RefPtr<Button> kept(button);
    button->removeFromParent();
    // No frame has run since the removal, so the dispatcher has to drop the listener at once.
    EXPECT_TRUE(director_->getEventDispatcher().listenersForNode(button).empty());
    tap({240, 400});
    EXPECT_EQ(clicks_, 0);
    // Coming back on stage registers for touches again, and the click listener has survived the
    // time away.
    scene_->addChild(button);
    tap({240, 400});
    EXPECT_EQ(clicks_, 1);
}

TEST_F(Widgets, TouchListenerHearsEveryPhaseOfATap) {
    Button* button = addButton();
    std::vector<engine::TouchPhase> phases;
    button->addTouchListener(
        [&phases](engine::Ref*, engine::TouchPhase phase) { phases.push_back(phase); });
    director_->stepFrames(1);
    // The three events are sent with no frame between them, so each has to be delivered separately
    // and in order. The move of 5 units stays on the button, so the tap still counts as a click.
    backend_->touchBegan({240, 400});
    backend_->touchMoved({245, 400});
    backend_->touchEnded({245, 400});
    director_->stepFrames(1);
    EXPECT_EQ(phases,
              (std::vector<engine::TouchPhase>{engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                               engine::TouchPhase::Ended}));
    EXPECT_EQ(clicks_, 1);
}

}  // namespace

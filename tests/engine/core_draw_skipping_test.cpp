// Frames whose picture would not change are not drawn again: what does and does not make the
// director draw, and what a skipped frame leaves in place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/actions.h"
#include "engine/draw_list.h"
#include "engine/events.h"
#include "engine/sprite.h"
#include "engine/widgets.h"

namespace {

using core_test::DirectorTest;

// A still scene: a backdrop, a picture, a line of text and a hidden box, all settled.
struct Stage {
    engine::HeadlessBackend* backend = nullptr;
    engine::Scene* scene = nullptr;
    engine::ColorLayer* backdrop = nullptr;
    engine::Sprite* picture = nullptr;
    engine::Text* caption = nullptr;
    engine::ColorLayer* hidden = nullptr;    // not visible
    engine::ColorLayer* inHidden = nullptr;  // visible, under `hidden`
    engine::ColorLayer* offStage = nullptr;  // never added to the scene (kept alive by the test)
};

class DrawSkipping : public DirectorTest {
  protected:
    Stage build() {
        Stage stage;
        stage.backend = &backend();
        stage.scene = engine::Scene::create();
        stage.backdrop = engine::ColorLayer::create({10, 20, 30, 255});
        stage.scene->addChild(stage.backdrop, -1, "backdrop");
        stage.picture = engine::Sprite::create(TRELLINE_TEST_PICTURE, {0, 0, 10, 10});
        stage.picture->setPosition(100, 200);
        stage.scene->addChild(stage.picture, 0, "picture");
        stage.caption = engine::Text::create("still", "", 20.0f);
        stage.caption->setPosition(240, 400);
        stage.scene->addChild(stage.caption, 1, "caption");
        stage.hidden = engine::ColorLayer::create({1, 2, 3, 255}, 50, 50);
        stage.hidden->setVisible(false);
        stage.scene->addChild(stage.hidden, 2, "hidden");
        stage.inHidden = engine::ColorLayer::create({4, 5, 6, 255}, 5, 5);
        stage.hidden->addChild(stage.inHidden, 0, "inHidden");
        stage.offStage = engine::ColorLayer::create({7, 8, 9, 255}, 5, 5);
        stage.offStage->retain();
        offStage_ = stage.offStage;
        director().runWithScene(stage.scene);
        director().stepFrames(3);
        return stage;
    }
    void TearDown() override {
        if (offStage_ != nullptr) offStage_->release();
        DirectorTest::TearDown();
    }
    // Frames drawn while stepping `frames` frames.
    std::uint64_t drawnOver(int frames) {
        const std::uint64_t before = director().drawnFrameCount();
        director().stepFrames(frames);
        return director().drawnFrameCount() - before;
    }
    engine::Node* offStage_ = nullptr;
};

TEST_F(DrawSkipping, TheFirstFrameDrawsEvenWithNothingToShow) {
    director().stepFrames(1);
    EXPECT_EQ(director().drawnFrameCount(), 1u);
    EXPECT_TRUE(director().lastFrame().items().empty());
    EXPECT_EQ(drawnOver(5), 0u);
}

TEST_F(DrawSkipping, AStillSceneDrawsOnceAndKeepsItsLastList) {
    build();
    EXPECT_EQ(director().drawnFrameCount(), 1u);  // the frame the scene entered
    const std::vector<engine::DrawItem> drawn = director().lastFrame().items();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawnOver(30), 0u);
    ASSERT_EQ(director().lastFrame().items().size(), drawn.size());
    ASSERT_EQ(backend().lastFrame().items().size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(director().lastFrame().items()[i].nodeName, drawn[i].nodeName);
        EXPECT_EQ(backend().lastFrame().items()[i].position, drawn[i].position);
    }
}

struct Change {
    std::string name;
    std::function<void(Stage&)> apply;
};

class DrawsAgain : public DrawSkipping, public ::testing::WithParamInterface<Change> {};

// One change, made between frames: the next frame draws it, the ones after it do not draw again.
TEST_P(DrawsAgain, AfterTheChangeOneFrameDraws) {
    Stage stage = build();
    GetParam().apply(stage);
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_EQ(drawnOver(10), 0u);
}

std::string caseName(const ::testing::TestParamInfo<Change>& info) {
    return info.param.name;
}

engine::SpriteFrame* otherFrame() {
    return engine::SpriteFrame::create(TRELLINE_TEST_PICTURE, {10, 0, 10, 10});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawsAgain,
    ::testing::Values(
        Change{"Position", [](Stage& s) { s.picture->setPosition(101, 200); }},
        Change{"Anchor",
               [](Stage& s) {
                   s.picture->setAnchorPoint({0, 0});
               }},
        Change{"Scale", [](Stage& s) { s.picture->setScale(2.0f); }},
        Change{"ScaleY", [](Stage& s) { s.picture->setScaleY(0.5f); }},
        Change{"Rotation", [](Stage& s) { s.picture->setRotation(10.0f); }},
        Change{"Hiding", [](Stage& s) { s.picture->setVisible(false); }},
        Change{"Showing", [](Stage& s) { s.hidden->setVisible(true); }},
        Change{"Opacity", [](Stage& s) { s.backdrop->setOpacity(100); }},
        Change{"OpacityCascade", [](Stage& s) { s.backdrop->setCascadeOpacityEnabled(true); }},
        Change{"Colour",
               [](Stage& s) {
                   s.backdrop->setColor({200, 0, 0});
               }},
        Change{"ContentSize",
               [](Stage& s) {
                   s.backdrop->setContentSize({100, 100});
               }},
        Change{"ZOrder", [](Stage& s) { s.picture->setLocalZOrder(5); }},
        Change{"Name", [](Stage& s) { s.picture->setName("renamed"); }},
        Change{"ChildAdded",
               [](Stage& s) { s.scene->addChild(engine::ColorLayer::create({}, 5, 5)); }},
        Change{"ChildRemoved", [](Stage& s) { s.picture->removeFromParent(); }},
        Change{"SpriteFrame", [](Stage& s) { s.picture->setSpriteFrame(otherFrame()); }},
        Change{"Flip", [](Stage& s) { s.picture->setFlippedX(true); }},
        Change{"Text", [](Stage& s) { s.caption->setString("moved on"); }},
        Change{"TextColour",
               [](Stage& s) {
                   s.caption->setTextColor({0, 0, 0, 255});
               }},
        Change{"TextSize", [](Stage& s) { s.caption->setFontSize(30.0f); }},
        Change{"ButtonDisabled",
               [](Stage& s) {
                   engine::Button* button = engine::Button::create();
                   s.scene->addChild(button);
                   engine::Director::getInstance()->stepFrames(1);
                   button->setEnabled(false);
               }},
        Change{"Touch",
               [](Stage& s) {
                   s.backend->tap({1, 1});
               }},
        Change{"Key", [](Stage& s) { s.backend->keyReleased(engine::KeyCode::Back); }},
        Change{
            "SceneReplaced",
            [](Stage&) { engine::Director::getInstance()->replaceScene(engine::Scene::create()); }},
        Change{
            "DesignResolution",
            [](Stage&) { engine::Director::getInstance()->setDesignResolution(400.0f, 800.0f); }}),
    caseName);

class StaysStill : public DrawSkipping, public ::testing::WithParamInterface<Change> {};

// A change nobody can see draws nothing.
TEST_P(StaysStill, NoFrameDraws) {
    Stage stage = build();
    GetParam().apply(stage);
    EXPECT_EQ(drawnOver(10), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaysStill,
    ::testing::Values(Change{"SameValuesAgain",
                             [](Stage& s) {
                                 s.picture->setPosition(100, 200);
                                 s.picture->setVisible(true);
                                 s.caption->setString("still");
                                 s.backdrop->setColor({10, 20, 30});
                                 s.backdrop->setOpacity(255);
                             }},
                      Change{"AHiddenNodeMoves", [](Stage& s) { s.hidden->setPosition(5, 5); }},
                      Change{"UnderAHiddenParent",
                             [](Stage& s) {
                                 s.inHidden->setPosition(5, 5);
                                 s.inHidden->setVisible(false);
                                 s.inHidden->addChild(engine::ColorLayer::create({}, 1, 1));
                             }},
                      Change{"OffStage",
                             [](Stage& s) {
                                 s.offStage->setPosition(5, 5);
                                 s.offStage->addChild(engine::ColorLayer::create({}, 1, 1));
                             }},
                      Change{"AnActionThatChangesNothing",
                             [](Stage& s) { s.picture->runAction(engine::actions::delay(0.1f)); }},
                      Change{"AHiddenNodeSpins",
                             [](Stage& s) {
                                 s.hidden->runAction(engine::actions::repeatForever(
                                     engine::actions::rotateBy(1.0f, 360.0f)));
                             }}),
    caseName);

TEST_F(DrawSkipping, EveryFrameOfAMovingActionDrawsThenDrawingStops) {
    Stage stage = build();
    // Ten frames of movement; the first step comes the frame after it was started.
    stage.picture->runAction(engine::actions::moveBy(10.0f / 60.0f, {10, 0}));
    EXPECT_EQ(drawnOver(11), 10u);
    EXPECT_EQ(director().lastFrame().findByName("picture")->position, (engine::Vec2{110, 200}));
    EXPECT_EQ(drawnOver(10), 0u);
}

TEST_F(DrawSkipping, EveryFrameOfAFadeDrawsUpToItsLastUncoveredStep) {
    build();
    director().replaceSceneWithFade(engine::Scene::create(), 0.5f);
    const std::uint64_t frames = drawnOver(40);
    EXPECT_EQ(frames, 31u);  // the frame it starts in, then its 30 steps (the last uncovered)
    EXPECT_EQ(director().lastFrame().findByName("director.fade"), nullptr);
    EXPECT_EQ(drawnOver(10), 0u);
}

TEST_F(DrawSkipping, TheLoopRestartingDrawsAgain) {
    Stage stage = build();
    director().stopAnimation();
    stage.picture->setPosition(0, 0);
    EXPECT_EQ(drawnOver(5), 0u);  // a stopped loop draws nothing
    director().startAnimation();
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_EQ(director().lastFrame().findByName("picture")->position, (engine::Vec2{0, 0}));
}

// A node whose draw() shows state of its own says so when the state changes.
class Gauge : public engine::Node {
  public:
    static Gauge* create() { return engine::create<Gauge>(); }
    void setLevel(float level) {
        level_ = level;
        markChanged();
    }
    void draw(engine::DrawList& list, const engine::Transform& world,
              std::uint8_t opacity) const override {
        engine::DrawItem item = engine::DrawItem::forNode(*this, world, opacity);
        item.kind = engine::DrawItem::Kind::Rectangle;
        item.size.width = level_;
        list.add(item);
    }

  private:
    float level_ = 0.0f;
};

TEST_F(DrawSkipping, ANodeWithALookOfItsOwnMarksItsChanges) {
    Stage stage = build();
    Gauge* gauge = Gauge::create();
    stage.scene->addChild(gauge, 0, "gauge");
    director().stepFrames(1);
    gauge->setLevel(42.0f);
    EXPECT_EQ(drawnOver(1), 1u);
    EXPECT_EQ(director().lastFrame().findByName("gauge")->size.width, 42.0f);
}

}  // namespace

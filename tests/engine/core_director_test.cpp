// The director: frame loop, pacing, view settings, application hooks, services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/action_manager.h"
#include "engine/actions.h"
#include "engine/application.h"
#include "engine/texture.h"

namespace {

using core_test::DirectorTest;
using core_test::Journal;
using core_test::JournalNode;

class DirectorFrames : public DirectorTest {};

TEST_F(DirectorFrames, StepFramesAdvancesTheHeadlessClockByWholeIntervals) {
    const double start = backend().now();
    director().stepFrames(3);
    EXPECT_DOUBLE_EQ(backend().now() - start, 3.0 / 60.0);
    EXPECT_EQ(director().frameCount(), 3u);
}

TEST_F(DirectorFrames, UpdatesSeeTheFramesElapsedTime) {
    class Clock : public engine::Node {
      public:
        void update(float delta) override { seen.push_back(delta); }
        std::vector<float> seen;
    };
    engine::Scene* scene = runScene();
    auto* clock = new Clock();
    clock->autorelease();
    scene->addChild(clock);
    clock->scheduleUpdate();
    director().setAnimationInterval(1.0 / 30.0);
    director().stepFrames(2);
    director().runFrame(0.1);
    EXPECT_EQ(clock->seen, (std::vector<float>{1.0f / 30.0f, 1.0f / 30.0f, 0.1f}));
}

TEST_F(DirectorFrames, AStoppedLoopRunsNoUpdatesActionsOrDrawingButStillTakesInput) {
    Journal& journal = journal_;
    engine::Scene* scene = runScene();
    JournalNode* node = JournalNode::create("node", journal);
    scene->addChild(node);
    node->scheduleUpdate();
    node->runAction(engine::actions::moveTo(0.1f, {50, 0}));
    int touches = 0;
    engine::TouchListener* listener = engine::TouchListener::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++touches > 0; };
    director().getEventDispatcher().addListenerWithSceneGraphPriority(listener, scene);
    journal.clear();

    director().stopAnimation();
    EXPECT_FALSE(director().isAnimating());
    backend().tap({10, 10});
    director().stepFrames(10);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(node->getPosition().x, 0.0f);
    EXPECT_EQ(touches, 1);

    director().startAnimation();
    director().stepFrames(6);
    EXPECT_EQ(journal.size(), 6u);
    EXPECT_EQ(node->getPosition().x, 50.0f);
}

TEST_F(DirectorFrames, TheIntervalMustBePositive) {
    core_test::LogCapture logs;
    director().setAnimationInterval(1.0 / 60.0);
    director().setAnimationInterval(0.0);
    director().setAnimationInterval(-1.0);
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(logs.lines().size(), 2u);
}

TEST_F(DirectorFrames, DesignResolutionFixesTheVisibleSizeWhateverTheWindow) {
    ASSERT_TRUE(director().createView({"Trelline", 1000, 1000, 1.0f}));
    EXPECT_TRUE(director().hasView());
    director().setDesignResolution(480, 800, engine::FitPolicy::ShowAll);
    EXPECT_EQ(director().getVisibleSize(), (engine::Size{480, 800}));
    EXPECT_EQ(director().getDesignSize(), (engine::Size{480, 800}));
    const engine::Viewport view = director().viewport();
    EXPECT_FLOAT_EQ(view.scale, 1.25f);
    EXPECT_FLOAT_EQ(view.offsetX, 200.0f);
    EXPECT_FLOAT_EQ(view.offsetY, 0.0f);
    EXPECT_EQ(engine::Scene::create()->getContentSize(), (engine::Size{480, 800}));
}

TEST_F(DirectorFrames, TheLastFrameListsWhatWasDrawnByNodeName) {
    engine::Scene* scene = runScene();
    engine::Node* node = engine::Node::create();
    scene->addChild(node, 0, "box");
    // A node that draws a rectangle at its world position.
    class Box : public engine::Node {
      public:
        void draw(engine::DrawList& list, const engine::Transform& world,
                  std::uint8_t opacity) const override {
            engine::DrawItem item = engine::DrawItem::forNode(*this, world, opacity);
            item.kind = engine::DrawItem::Kind::Rectangle;
            list.add(item);
        }
    };
    auto* box = new Box();
    box->autorelease();
    box->setContentSize({10, 10});
    box->setPosition(30, 40);
    box->setOpacity(128);
    node->addChild(box, 0, "inner");
    director().stepFrames(1);
    const engine::DrawItem* item = director().lastFrame().findByName("inner");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->position, (engine::Vec2{30, 40}));
    EXPECT_EQ(item->opacity, 128);
    EXPECT_EQ(backend().lastFrame().items().size(), director().lastFrame().items().size());
    node->removeFromParent();
    // Still readable by name after the node is gone.
    EXPECT_NE(director().lastFrame().findByName("inner"), nullptr);
}

TEST_F(DirectorFrames, PurgeUnusedTexturesReleasesPicturesNothingHolds) {
    engine::TextureCache& cache = director().getTextureCache();
    engine::Texture* held = cache.addImage(TRELLINE_TEST_PICTURE);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(backend().loadedPictureCount(), 1u);
    director().purgeUnusedTextures();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(backend().loadedPictureCount(), 0u);
}

TEST_F(DirectorFrames, AudioIsTheBackends) {
    director().getAudio().playEffect("click.mp3");
    ASSERT_EQ(backend().recordingAudio().calls().size(), 1u);
    EXPECT_EQ(backend().recordingAudio().calls()[0].kind, engine::RecordingAudio::Call::Kind::Play);
}

// --- application --------------------------------------------------------------------------------

// An application that notes its hooks and ends the loop after a number of frames.
class NotingApp : public engine::Application {
  public:
    NotingApp(Journal& journal, int frames, bool launches = true)
        : journal_(journal), frames_(frames), launches_(launches) {}
    bool onLaunched() override {
        journal_.push_back("launched");
        if (!launches_) return false;
        engine::Director* director = engine::Director::getInstance();
        director->setAnimationInterval(1.0 / 60.0);
        engine::Scene* scene = engine::Scene::create();
        scene->runAction(engine::actions::sequence(
            {engine::actions::delay(static_cast<float>(frames_) / 60.0f),
             engine::actions::call([this, director] {
                 endedOnFrame = director->frameCount() + 1;  // the frame under way
                 endedAt = director->getBackend().now();
                 director->end();
             })}));
        director->runWithScene(scene);
        return true;
    }
    void onEnterBackground() override {
        journal_.push_back("background");
        engine::Director::getInstance()->stopAnimation();
    }
    void onEnterForeground() override {
        journal_.push_back("foreground");
        engine::Director::getInstance()->startAnimation();
    }

    std::uint64_t endedOnFrame = 0;
    double endedAt = 0.0;

  private:
    Journal& journal_;
    int frames_;
    bool launches_;
};

TEST(Application, RunApplicationLaunchesThenPacesFramesByTheBackendsClockUntilEnd) {
    Journal journal;
    NotingApp app(journal, 30);
    EXPECT_EQ(engine::runApplication(app, std::make_unique<engine::HeadlessBackend>()), 0);
    EXPECT_EQ(journal, (Journal{"launched"}));
    // The delay started before the first frame, which also makes the scene enter: it ends on frame
    // 30, when the clock has moved by 30 intervals.
    EXPECT_EQ(app.endedOnFrame, 30u);
    EXPECT_NEAR(app.endedAt, 30.0 / 60.0, 1e-9);
    EXPECT_FALSE(engine::Director::exists());
}

TEST(Application, AFailedLaunchEndsWithAnErrorCode) {
    core_test::LogCapture logs;
    Journal journal;
    NotingApp app(journal, 1, false);
    EXPECT_EQ(engine::runApplication(app, std::make_unique<engine::HeadlessBackend>()), 1);
    EXPECT_EQ(journal, (Journal{"launched"}));
}

TEST(Application, TheNewestApplicationObjectIsTheRunningOne) {
    Journal journal;
    {
        NotingApp first(journal, 1);
        EXPECT_EQ(engine::Application::getInstance(), &first);
        NotingApp second(journal, 1);
        EXPECT_EQ(engine::Application::getInstance(), &second);
    }
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST_F(DirectorFrames, MainLoopRunsOneFramePerIntervalOfTheBackendsClock) {
    Journal& journal = journal_;
    NotingApp app(journal, 30);
    director().setApplication(&app);
    ASSERT_TRUE(app.onLaunched());
    const double start = backend().now();
    director().mainLoop();
    // The delay started before the first frame; the end is asked during frame 30, which finishes.
    EXPECT_EQ(director().frameCount(), 30u);
    EXPECT_NEAR(backend().now() - start, 30.0 / 60.0, 1e-9);
}

TEST_F(DirectorFrames, PlatformStateChangesReachTheApplication) {
    Journal& journal = journal_;
    NotingApp app(journal, 1000);
    director().setApplication(&app);
    backend().enterBackground();
    director().stepFrames(1);
    EXPECT_FALSE(director().isAnimating());
    backend().enterForeground();
    director().stepFrames(1);
    EXPECT_TRUE(director().isAnimating());
    backend().quit();
    director().stepFrames(1);
    EXPECT_EQ(journal, (Journal{"background", "foreground", "background"}));
    EXPECT_TRUE(director().isEnding());
}

TEST(Application, RunApplicationHandsTheDirectorToPrepareBeforeTheLaunch) {
    Journal journal;
    NotingApp app(journal, 1);
    EXPECT_EQ(
        engine::runApplication(app, std::make_unique<engine::HeadlessBackend>(),
                               [&journal](engine::Director& director) {
                                   journal.push_back(engine::Director::getInstance() == &director
                                                         ? "prepared the current director"
                                                         : "prepared another director");
                               }),
        0);
    EXPECT_EQ(journal, (Journal{"prepared the current director", "launched"}));
}

// --- frame clock and input hook -----------------------------------------------------------------

TEST_F(DirectorFrames, TheFrameClockSumsTheFramesStepsAlsoWhileTheLoopIsStopped) {
    EXPECT_EQ(director().frameTime(), 0.0);
    director().stepFrames(3);
    EXPECT_NEAR(director().frameTime(), 3.0 / 60.0, 1e-12);
    director().stopAnimation();
    director().runFrame(0.25);
    EXPECT_NEAR(director().frameTime(), 3.0 / 60.0 + 0.25, 1e-12);
}

TEST_F(DirectorFrames, TheInputHookRunsEachFrameAfterTheBackendsInputWithTheFrameClock) {
    engine::Scene* scene = runScene();
    Journal& journal = journal_;
    engine::TouchListener* listener = engine::TouchListener::create();
    listener->onTouchBegan = [&journal](engine::Touch*, engine::Event*) {
        journal.push_back("backend touch");
        return true;
    };
    director().getEventDispatcher().addListenerWithSceneGraphPriority(listener, scene);
    std::vector<double> times;
    director().setFrameInputHook([&](engine::Director& hooked, double frameTime) {
        EXPECT_EQ(&hooked, &director());
        journal.push_back("hook");
        times.push_back(frameTime);
    });
    backend().tap({1, 1});
    director().stepFrames(1);
    director().stopAnimation();  // a stopped loop still takes input
    director().runFrame(0.5);
    director().setFrameInputHook({});
    director().stepFrames(1);
    EXPECT_EQ(journal, (Journal{"backend touch", "hook", "hook"}));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 2.0 / 60.0, 1e-12);
    EXPECT_NEAR(times[1], 2.0 / 60.0 + 0.5, 1e-12);
}

TEST_F(DirectorFrames, AfterAStopTheLoopResumesWithOneIntervalNotTheTimeAway) {
    class Clock : public engine::Node {
      public:
        void update(float delta) override {
            seen.push_back(delta);
            if (seen.size() == 3) engine::Director::getInstance()->end();
        }
        std::vector<float> seen;
    };
    engine::Scene* scene = runScene();
    auto* clock = new Clock();
    clock->autorelease();
    scene->addChild(clock);
    clock->scheduleUpdate();
    director().stopAnimation();
    backend().sleepFor(100.0);  // a long time in the background
    director().startAnimation();
    director().mainLoop();
    ASSERT_EQ(clock->seen.size(), 3u);
    EXPECT_NEAR(clock->seen[0], 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(clock->seen[1], 1.0f / 60.0f, 1e-6f);
}

}  // namespace

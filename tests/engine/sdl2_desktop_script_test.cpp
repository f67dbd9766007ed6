// The desktop runner with an input script: read before the launch, played from the first frame on
// the director's frame clock, in a window and offscreen; a bad script stops the run before it
// starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/desktop_runner.h"
#include "engine/director.h"
#include "engine/events.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::TempFolder;

// Frames counted from 1: frameCount() counts the finished ones.
std::uint64_t frameUnderWay() {
    return engine::Director::getInstance()->frameCount() + 1;
}

// Opens a window on launch and notes on which frame touches, updates and the background arrive.
class ScriptedApp : public engine::Application {
  public:
    bool onLaunched() override {
        // Set before anything here can fail, so RefusedScript can tell a launch that was never
        // reached from one that failed while opening its window.
        launched = true;
        engine::Director* director = engine::Director::getInstance();
        if (!director->createView({"Trelline test", 480, 800})) return false;
        director->setDesignResolution(480.0f, 800.0f);
        // At 60 frames a second the script's seconds turn into frame numbers: 0.5 s is frame 30
        // and 0.75 s is frame 45, which the offscreen test expects exactly.
        setAnimationInterval(1.0 / 60.0);
        engine::Scene* scene = engine::Scene::create();
        auto* touches = engine::TouchListener::create();
        // The listener keeps a plain pointer to this application, so the application has to
        // outlive the scene's listeners; the fixture holds it as a member for that reason.
        touches->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
            touchFrames.push_back(frameUnderWay());
            touchedAt = touch->getLocation();
            return true;
        };
        director->getEventDispatcher().addListenerWithSceneGraphPriority(touches, scene);
        // The ticker writes through a reference into lastUpdateFrame, so the field keeps the
        // number of the last frame that ran an update.
        auto* ticker = engine::create<Ticker>(lastUpdateFrame);
        scene->addChild(ticker);
        ticker->scheduleUpdate();
        director->runWithScene(scene);
        return true;
    }
    void onEnterBackground() override { backgroundFrame = frameUnderWay(); }
    void onEnterForeground() override {}

    bool launched = false;
    std::vector<std::uint64_t> touchFrames;
    engine::Vec2 touchedAt;
    // Frames are counted from 1, so 0 means that the background call never came.
    std::uint64_t backgroundFrame = 0;
    std::uint64_t lastUpdateFrame = 0;

  private:
    class Ticker : public engine::Node {
      public:
        explicit Ticker(std::uint64_t& frame) : frame_(frame) {}
        void update(float /*deltaSeconds*/) override { frame_ = frameUnderWay(); }

      private:
        std::uint64_t& frame_;
    };
};

class DesktopScript : public ::testing::Test {
  protected:
    // The drivers are chosen in the constructor, before a test body can call runDesktop and open a
    // window.
    DesktopScript() { sdl2_test::useOffscreenDrivers(); }

    engine::DesktopOptions withScript(const std::string& text) {
        const std::string path = folder_.file("script.txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the runner reads it.
        std::ofstream(path) << text;
        engine::DesktopOptions options;
        options.inputScriptPath = path;
        return options;
    }

    TempFolder folder_;
    ScriptedApp app_;
};

TEST_F(DesktopScript, OffscreenStepsLandOnTheirFramesAndQuitEndsTheRunEarly) {
    engine::DesktopOptions options = withScript("0.5 tap 240 400\n0.75 quit\n");
    options.screenshotPath = folder_.file("shot.png");
    // The limit lies well past the quit at frame 45, so a run that stops at 45 was stopped by the
    // script and not by the frame count.
    options.frames = 100;
    ASSERT_EQ(engine::runDesktop(app_, options), 0);
    EXPECT_EQ(app_.touchFrames, (std::vector<std::uint64_t>{30}));
    EXPECT_EQ(app_.touchedAt, (engine::Vec2{240, 400}));
    EXPECT_EQ(app_.backgroundFrame, 45u);
    // The frame on which the quit lands still runs its updates, and no frame is updated after it.
    EXPECT_EQ(app_.lastUpdateFrame, 45u);
    EXPECT_TRUE(std::filesystem::exists(options.screenshotPath));
}

TEST_F(DesktopScript, AWindowedRunPlaysTheScriptUntilItsQuit) {
    // With neither a screenshot path nor a frame count set, only the quit step ends this run. The
    // exact frames are not compared here, only that one touch arrived, where it landed, and that
    // the background call came.
    const engine::DesktopOptions options = withScript("0.02 tap 10 20\n0.1 quit\n");
    ASSERT_EQ(engine::runDesktop(app_, options), 0);
    EXPECT_EQ(app_.touchFrames.size(), 1u);
    EXPECT_EQ(app_.touchedAt, (engine::Vec2{10, 20}));
    EXPECT_NE(app_.backgroundFrame, 0u);
}

TEST_F(DesktopScript, StepsLeftWhenTheRunEndsAreCountedInTheLog) {
    sdl2_test::LogCapture log;
    // Sixty frames at 1/60 s cover one second, so the tap at 0.5 s is played while the steps at 2
    // s and 3 s are left over, which gives the 2 in the log line.
    engine::DesktopOptions options = withScript("0.5 tap 1 1\n2 tap 1 1\n3 key back\n");
    options.screenshotPath = folder_.file("shot.png");
    options.frames = 60;
    ASSERT_EQ(engine::runDesktop(app_, options), 0);
    EXPECT_EQ(log.containing("2 input script steps were not reached"), 1u) << log.all();
}

struct RefusedCase {
    // Becomes the last part of the generated test's name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* name;
    const char* text;  // null: no file at all
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedScript : public DesktopScript, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedScript, EndsWithCodeTwoBeforeTheLaunch) {
    engine::DesktopOptions options;
    if (GetParam().text != nullptr) {
        options = withScript(GetParam().text);
    } else {
        options.inputScriptPath = folder_.file("missing.txt");
    }
    options.screenshotPath = folder_.file("shot.png");
    EXPECT_EQ(engine::runDesktop(app_, options), 2);
    // Exit code 2 alone would not show when the run stopped; the untouched flag and the absent
    // picture show that it stopped before the application was started.
    EXPECT_FALSE(app_.launched);
    EXPECT_FALSE(std::filesystem::exists(options.screenshotPath));
}

// The malformed script begins with a valid tap and breaks on its second line, so one bad line
// refuses the whole script and the good step is not played first.
INSTANTIATE_TEST_SUITE_P(Scripts, RefusedScript,
                         ::testing::Values(RefusedCase{"MalformedLine", "0.5 tap 1 1\n1 tap x\n"},
                                           RefusedCase{"MissingFile", nullptr}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

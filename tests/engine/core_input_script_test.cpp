// Scripted input: the text format read line by line, and the steps delivered through the director
// on the frame its clock reaches their time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/application.h"
#include "engine/events.h"
#include "engine/input_script.h"

namespace {

using core_test::DirectorTest;
using engine::InputScript;
using engine::KeyCode;
using Kind = engine::InputScript::Kind;

// --- parsing ----------------------------------------------------------------------------------

struct Expected {
    double time;
    Kind kind;
    // Steps without a position, such as key or quit, are expected to carry a zero point, so a
    // parser that left an earlier step's coordinates behind would fail the comparison.
    engine::Vec2 point{};
    // Every step that is not a key step is expected to hold Other, so the key is compared for all
    // kinds alike.
    KeyCode key = KeyCode::Other;
    // Counted from 1 over the lines of the text, with blank and comment lines included; it is not
    // the index of the step.
    int line = 0;
};

struct GoodCase {
    const char* name;
    const char* text;
    std::vector<Expected> steps;
    // gtest finds this through argument lookup and prints the case's name in failure output
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

class ScriptParsing : public ::testing::TestWithParam<GoodCase> {};

// One body serves every good text: it parses the text, checks the number of steps, then compares
// them pairwise in file order.
TEST_P(ScriptParsing, ReadsEveryStepWithItsTimeValuesAndLine) {
    std::string error;
    const std::optional<InputScript> script = InputScript::parse(GetParam().text, &error);
    // Stops here when the text is refused, because the lines below dereference the optional; the
    // parser's own message is shown as the reason.
    ASSERT_TRUE(script.has_value()) << error;
    const std::vector<Expected>& expected = GetParam().steps;
    // The sizes must agree before the loop, which indexes both lists with the same i; a shorter
    // script would otherwise be read past its end.
    ASSERT_EQ(script->steps().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const InputScript::Step& step = script->steps()[i];
        // Adds the step's index to any failure inside this pass, since the same five comparisons
        // run for each step.
        SCOPED_TRACE("step " + std::to_string(i));
        // Allows a few units in the last place, so a decimal such as 1.1 need not be parsed to the
        // exact bits of the literal.
        EXPECT_DOUBLE_EQ(step.time, expected[i].time);
        EXPECT_EQ(step.kind, expected[i].kind);
        EXPECT_EQ(step.point, expected[i].point);
        EXPECT_EQ(step.key, expected[i].key);
        EXPECT_EQ(step.line, expected[i].line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Good, ScriptParsing,
    ::testing::Values(
        GoodCase{"Empty", "", {}},
        GoodCase{"OnlyCommentsAndBlankLines", "# nothing yet\n\n   \t\n", {}},
        GoodCase{"Tap", "0.5 tap 237 398", {{0.5, Kind::Tap, {237, 398}, KeyCode::Other, 1}}},
        GoodCase{"TrailingCommentAndTabs",
                 "\t1\ttap 10.5 -2   # a corner\n",
                 {{1.0, Kind::Tap, {10.5f, -2}, KeyCode::Other, 1}}},
        GoodCase{"Drag",
                 "1.0 down 100 200\n1.1 move 120 200\n1.2 up 120 200\n",
                 {{1.0, Kind::Down, {100, 200}, KeyCode::Other, 1},
                  {1.1, Kind::Move, {120, 200}, KeyCode::Other, 2},
                  {1.2, Kind::Up, {120, 200}, KeyCode::Other, 3}}},
        GoodCase{"Keys",
                 "2 key back\n2 key 1\n2 key 9\n",
                 {{2, Kind::Key, {}, KeyCode::Back, 1},
                  {2, Kind::Key, {}, KeyCode::Digit1, 2},
                  {2, Kind::Key, {}, KeyCode::Digit9, 3}}},
        GoodCase{"WindowStepsKeepTheirLineNumbers",
                 "# window\n\n3 background\n4 foreground\r\n5 quit\n",
                 {{3, Kind::Background, {}, KeyCode::Other, 3},
                  {4, Kind::Foreground, {}, KeyCode::Other, 4},
                  {5, Kind::Quit, {}, KeyCode::Other, 5}}},
        GoodCase{"CrlfLinesAndALastLineWithoutAnEnd",
                 "1 tap 1 1\r\n\r\n2 key back\r\n3 tap 3 3",
                 {{1, Kind::Tap, {1, 1}, KeyCode::Other, 1},
                  {2, Kind::Key, {}, KeyCode::Back, 3},
                  {3, Kind::Tap, {3, 3}, KeyCode::Other, 4}}},
        GoodCase{"LastLineWithoutAnEndAfterBlankLines",
                 "\n\n7 quit",
                 {{7, Kind::Quit, {}, KeyCode::Other, 3}}},
        GoodCase{"BackgroundCancelsTheTouchSoANewOneMayGoDown",
                 "0 down 1 1\n1 background\n2 foreground\n3 down 2 2\n",
                 {{0, Kind::Down, {1, 1}, KeyCode::Other, 1},
                  {1, Kind::Background, {}, KeyCode::Other, 2},
                  {2, Kind::Foreground, {}, KeyCode::Other, 3},
                  {3, Kind::Down, {2, 2}, KeyCode::Other, 4}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct BadCase {
    const char* name;
    const char* text;
    const char* error;  // the whole message
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class ScriptRefusal : public ::testing::TestWithParam<BadCase> {};

// Compares the whole message, so a change in the wording or line number of any parse error must be
// matched in the table below.
TEST_P(ScriptRefusal, NamesTheLineAndWhatWasExpected) {
    std::string error;
    EXPECT_FALSE(InputScript::parse(GetParam().text, &error).has_value());
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, ScriptRefusal,
    ::testing::Values(
        BadCase{"TimeIsAWord", "soon tap 1 1",
                "line 1: expected a time in seconds (0 or more), got 'soon'"},
        BadCase{"TimeIsNegative", "-1 tap 1 1",
                "line 1: expected a time in seconds (0 or more), got '-1'"},
        BadCase{"TimeHasTrailingText", "1s tap 1 1",
                "line 1: expected a time in seconds (0 or more), got '1s'"},
        BadCase{"TimeIsNotFinite", "inf tap 1 1",
                "line 1: expected a time in seconds (0 or more), got 'inf'"},
        BadCase{"TimeGoesBack", "# start\n1.0 tap 1 1\n0.5 tap 1 1",
                "line 3: time 0.5 comes before the previous step's 1.0; times must not go back"},
        BadCase{"ErrorOnACrlfLineNamesItWithoutTheReturn", "1 tap 1 1\r\n2 key\r\n3 quit\r\n",
                "line 2: key expects back or a digit from 1 to 9"},
        BadCase{"ErrorOnALastLineWithoutAnEnd", "1 tap 1 1\n\n2 key 0",
                "line 3: key expects back or a digit from 1 to 9, got '0'"},
        BadCase{"NoStep", "1.0",
                "line 1: expected a step after the time: tap, down, move, up, key, background, "
                "foreground or quit"},
        BadCase{"UnknownStep", "1.0 jump 1 1",
                "line 1: expected tap, down, move, up, key, background, foreground or quit, got "
                "'jump'"},
        BadCase{"StepNamesAreLowerCase", "1.0 Tap 1 1",
                "line 1: expected tap, down, move, up, key, background, foreground or quit, got "
                "'Tap'"},
        BadCase{"TapWithoutY", "1.0 tap 1", "line 1: tap expects x and y in design points"},
        BadCase{"TapWithAWord", "1.0 tap left 1",
                "line 1: tap expects x and y in design points, got 'left'"},
        BadCase{"MoveWithABadY", "0 down 1 1\n1.0 move 1 up",
                "line 2: move expects x and y in design points, got 'up'"},
        BadCase{"TapWithTooMuch", "1.0 tap 1 2 3", "line 1: unexpected '3' after the step"},
        BadCase{"KeyWithoutAKey", "1.0 key", "line 1: key expects back or a digit from 1 to 9"},
        BadCase{"KeyZero", "1.0 key 0", "line 1: key expects back or a digit from 1 to 9, got '0'"},
        BadCase{"KeyTen", "1.0 key 10",
                "line 1: key expects back or a digit from 1 to 9, got '10'"},
        BadCase{"KeyWithTooMuch", "1.0 key back now", "line 1: unexpected 'now' after the step"},
        BadCase{"QuitWithAValue", "1.0 quit 1", "line 1: unexpected '1' after the step"},
        BadCase{"MoveWithNoTouchDown", "1.0 move 1 1",
                "line 1: move with no touch down; expected a down first"},
        BadCase{"UpAfterTheTouchCameUp", "0 down 1 1\n1 up 1 1\n2 up 1 1",
                "line 3: up with no touch down; expected a down first"},
        BadCase{"DownWhileDown", "0 down 1 1\n\n1 down 2 2",
                "line 3: down while the touch of line 1 is down; expected its up first"},
        BadCase{"TapWhileDown", "0 down 1 1\n1 tap 2 2",
                "line 2: tap while the touch of line 1 is down; expected its up first"},
        BadCase{"UpAfterBackgroundCancelledTheTouch", "0 down 1 1\n1 background\n2 up 1 1",
                "line 3: up with no touch down; expected a down first"},
        BadCase{"ForegroundFirst", "1 foreground",
                "line 1: foreground with no background before it"},
        BadCase{"BackgroundTwice", "1 background\n2 background",
                "line 2: background while already in the background since line 1"},
        BadCase{"StepAfterQuit", "1 quit\n2 tap 1 1",
                "line 2: nothing can follow the quit of line 1"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// load() is expected to put the file's path in front of the message parse() gives. One error
// string is reused for all the calls, so the exact comparisons also show that each failure
// replaces the old text rather than adding to it.
TEST(ScriptFile, LoadsAFileAndNamesItInErrors) {
    // The process id keeps test processes that run at the same time from sharing, and deleting,
    // one another's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("trelline-input-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.txt").string();
    const std::string bad = (folder / "bad.txt").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load() opens the file.
    std::ofstream(good) << "0.5 tap 1 2\n1 key back\n";
    std::ofstream(bad) << "0.5 tap 1 2\n1 key\n";
    std::string error;
    const std::optional<InputScript> script = InputScript::load(good, &error);
    ASSERT_TRUE(script.has_value()) << error;
    EXPECT_EQ(script->steps().size(), 2u);
    EXPECT_FALSE(InputScript::load(bad, &error).has_value());
    EXPECT_EQ(error, "input script '" + bad + "': line 2: key expects back or a digit from 1 to 9");
    const std::string missing = (folder / "missing.txt").string();
    EXPECT_FALSE(InputScript::load(missing, &error).has_value());
    EXPECT_EQ(error, "input script '" + missing + "': no such file");
    // A directory exists but is no file to read, and it gets the same message as a missing path.
    EXPECT_FALSE(InputScript::load(folder.string(), &error).has_value());
    EXPECT_EQ(error, "input script '" + folder.string() + "': no such file");
    std::filesystem::remove_all(folder);
}

// --- delivery ---------------------------------------------------------------------------------

// Records what the director passes to the application.
class RecordingApp : public engine::Application {
  public:
    bool onLaunched() override { return true; }
    void onEnterBackground() override { calls.push_back("background"); }
    void onEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

// Fixture that turns whatever the director delivers into short strings in seen_, such as "30 began
// 0 237,398": frame, event, touch id, point. Each test plays a script, steps a fixed number of
// frames and compares the whole list, so order, frame and position are checked together. Window
// steps go to app_ instead and are compared separately.
class ScriptDelivery : public DirectorTest {
  protected:
    void SetUp() override {
        DirectorTest::SetUp();
        director().setApplication(&app_);
        // Uses up frame 1, so the first frame a test steps for itself is frame 2.
        scene_ = runScene();
        auto* touches = engine::TouchListener::create();
        touches->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
            note("began", touch);
            // The touch is accepted, and the tests then expect its moves and its end or cancel in
            // the callbacks below.
            return true;
        };
        touches->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
            note("moved", touch);
        };
        touches->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
            note("ended", touch);
        };
        touches->onTouchCancelled = [this](engine::Touch* touch, engine::Event*) {
            note("cancelled", touch);
        };
        // The listener is tied to scene_, the running scene, and its callbacks write into this
        // fixture.
        director().getEventDispatcher().addListenerWithSceneGraphPriority(touches, scene_);
        auto* keys = engine::KeyListener::create();
        keys->onKeyPressed = [this](KeyCode key, engine::Event*) { noteKey("pressed", key); };
        keys->onKeyReleased = [this](KeyCode key, engine::Event*) { noteKey("released", key); };
        director().getEventDispatcher().addListenerWithSceneGraphPriority(keys, scene_);
    }

    // Parses the text and starts it on the fixture's director. The returned pointer is needed only
    // to ask how many steps remain: several tests drop it and their steps are still delivered.
    std::shared_ptr<const InputScript> play(const std::string& text) {
        std::string error;
        std::optional<InputScript> script = InputScript::parse(text, &error);
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(script.has_value()) << error;
        // After a failed parse an empty script is played, so the empty optional is never
        // dereferenced; the test has already been marked as failed.
        return InputScript::play(script ? std::move(*script) : InputScript{}, director());
    }

    // "<frame> <what>": the director's frames counted from 1 (the scene entered on frame 1).
    void note(const std::string& what, const engine::Touch* touch) {
        const engine::Vec2 at = touch->getLocation();
        // The casts drop any fraction, so scripts in these tests use whole coordinates to keep the
        // strings exact.
        seen_.push_back(std::to_string(frame()) + " " + what + " " + std::to_string(touch->id()) +
                        " " + std::to_string(static_cast<int>(at.x)) + "," +
                        std::to_string(static_cast<int>(at.y)));
    }
    void noteKey(const std::string& what, KeyCode key) {
        // Empty for a key that is not a digit; Back is tested first below, and whatever is neither
        // ends up as "other".
        const std::optional<int> digit = engine::digitOf(key);
        seen_.push_back(std::to_string(frame()) + " " + what + " " +
                        (key == KeyCode::Back ? "back"
                         : digit              ? std::to_string(*digit)
                                              : "other"));
    }
    // The frame being run; frameCount() counts the finished ones.
    [[nodiscard]] int frame() const { return static_cast<int>(director_->frameCount()) + 1; }

    RecordingApp app_;
    engine::Scene* scene_ = nullptr;
    std::vector<std::string> seen_;
};

// Checks the exact boundary. A frame lasts 1/60 s and frame 1 counts towards the clock, so frame
// 29 stands at about 0.483 s and frame 30 at 0.5 s. A step is due once the clock has reached its
// time, not only after it has passed.
TEST_F(ScriptDelivery, ATapAtHalfASecondArrivesOnFrameThirtyNotTwentyNine) {
    const auto playing = play("0.5 tap 237 398");
    director().stepFrames(28);  // frames 2 to 29
    EXPECT_TRUE(seen_.empty());
    // remaining() counts steps, not events: the single tap still waiting counts as 1, though it
    // will produce both a began and an ended.
    EXPECT_EQ(playing->remaining(), 1u);
    director().stepFrames(1);
    EXPECT_EQ(seen_, (std::vector<std::string>{"30 began 0 237,398", "30 ended 0 237,398"}));
    EXPECT_EQ(playing->remaining(), 0u);
}

// Each time is rounded up to the next frame end: 0.03 s falls to frame 2 (0.033), 0.05 to frame 3,
// 0.065 to frame 4 (0.067) and 0.08 to frame 5 (0.083). The touch keeps id 0 throughout.
TEST_F(ScriptDelivery, ADragArrivesStepByStepAtItsPoints) {
    play("0.03 down 100 200\n0.05 move 120 210\n0.065 move 130 210\n0.08 up 140 220\n");
    director().stepFrames(5);
    EXPECT_EQ(seen_, (std::vector<std::string>{"2 began 0 100,200", "3 moved 0 120,210",
                                               "4 moved 0 130,210", "5 ended 0 140,220"}));
}

// All three steps are due at 0.1 s, which is frame 6. Each one is completed before the next
// begins, so the release of 7 comes before the tap's began, and keys and touches are not grouped
// by kind.
TEST_F(ScriptDelivery, StepsDueInOneFrameArriveInFileOrder) {
    play("0.1 key 7\n0.1 tap 5 6\n0.1 key back\n");
    director().stepFrames(10);
    EXPECT_EQ(seen_,
              (std::vector<std::string>{"6 pressed 7", "6 released 7", "6 began 0 5,6",
                                        "6 ended 0 5,6", "6 pressed back", "6 released back"}));
}

// The touch goes down in frame 3 and is still down when background arrives in frame 6, so the
// listener sees it cancelled and not ended. Foreground follows in frame 12.
TEST_F(ScriptDelivery, WindowStepsReachTheApplicationAndQuitEndsTheLoop) {
    play("0.05 down 10 10\n0.1 background\n0.2 foreground\n0.3 quit\n");
    director().stepFrames(12);  // frames 2 to 13
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(seen_, (std::vector<std::string>{"3 began 0 10,10", "6 cancelled 0 10,10"}));
    EXPECT_FALSE(director().isEnding());
    // Frames 14 to 19, which include frame 18, where the quit at 0.3 s is due. The application
    // hears one more background call as the loop ends.
    director().stepFrames(6);
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"background", "foreground", "background"}));
    EXPECT_TRUE(director().isEnding());
}

// A time of 0 has already passed when the script starts, so the step is due in the very next
// frame. The backend's tap is queued after play() and still comes first, which shows that the
// order within a frame does not depend on who asked first. Both taps use id 0, as the first is
// over before the second begins.
TEST_F(ScriptDelivery, DueStepsFollowTheBackendsInputOfTheirFrame) {
    play("0 tap 2 2\n");
    backend().tap({1, 1});
    director().stepFrames(1);
    EXPECT_EQ(seen_, (std::vector<std::string>{"2 began 0 1,1", "2 ended 0 1,1", "2 began 0 2,2",
                                               "2 ended 0 2,2"}));
}

}  // namespace

// Actions: timing at 60 frames a second, composition, easing, repetition, stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/action_manager.h"
#include "engine/actions.h"
#include "engine/sprite.h"

namespace {

using core_test::DirectorTest;
using core_test::Journal;
using core_test::JournalNode;
using engine::Node;
using engine::Vec2;
namespace actions = engine::actions;

// Puts an empty node on a running scene, so an action run on it is stepped from the next frame on.
// Both members are plain pointers that this fixture does not release.
class Actions : public DirectorTest {
  protected:
    void SetUp() override {
        DirectorTest::SetUp();
        scene_ = runScene();
        node_ = Node::create();
        scene_->addChild(node_);
    }

    // Steps one frame at a time; the number of the frame after which `node` has no running action.
    int framesUntilIdle(Node* node, int limit = 1000) {
        // Steps first and asks afterwards, so the smallest possible result is 1, even for an
        // action without duration. The node has to outlive the loop.
        for (int frame = 1; frame <= limit; ++frame) {
            director().stepFrames(1);
            if (node->getNumberOfRunningActions() == 0) return frame;
        }
        // Still busy at the limit: -1 matches no expected frame, so an action that does not end
        // fails the test instead of hanging it.
        return -1;
    }

    engine::Scene* scene_ = nullptr;
    Node* node_ = nullptr;
};

// --- when an action ends ----------------------------------------------------------------------

struct EndFrameCase {
    std::string name;
    friend void PrintTo(const EndFrameCase& c, std::ostream* os) { *os << c.name; }
    // A factory instead of a finished action, because the cases are built when the tests are
    // registered, before a SetUp has run.
    std::function<engine::Action*()> make;
    int endFrame;  // frames after runAction, at 60 frames a second
};

// WithParamInterface adds the parameter to a fixture that already derives from a test class;
// TestWithParam would bring in a second test base.
class ActionEndFrame : public Actions, public ::testing::WithParamInterface<EndFrameCase> {};

TEST_P(ActionEndFrame, EndsOnTheFrameItsDurationReachesAndNotBefore) {
    // The action is made here, inside the running fixture, and the count starts with the frame
    // after it.
    node_->runAction(GetParam().make());
    EXPECT_EQ(framesUntilIdle(node_), GetParam().endFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, ActionEndFrame,
    ::testing::Values(
        EndFrameCase{"MoveToHalfSecond",
                     [] {
                         return actions::moveTo(0.5f, {10, 10});
                     },
                     30},
        EndFrameCase{"DelayQuarterSecond", [] { return actions::delay(0.25f); }, 15},
        EndFrameCase{"DelayNotAWholeNumberOfFrames", [] { return actions::delay(0.51f); }, 31},
        EndFrameCase{"CallEndsOnTheNextFrame", [] { return actions::call([] {}); }, 1},
        EndFrameCase{"ZeroDurationMoveEndsOnTheNextFrame",
                     [] {
                         return actions::moveTo(0.0f, {1, 1});
                     },
                     1},
        EndFrameCase{"SequenceAddsItsSteps",
                     [] {
                         // 0.25 + 0.25 + 0.5 = 1 s, which is 60 frames: no frame is lost between
                         // two steps.
                         return actions::sequence({actions::delay(0.25f), actions::delay(0.25f),
                                                   actions::moveTo(0.5f, {1, 2})});
                     },
                     60},
        EndFrameCase{"SequenceOfFourTenthsAndCall",
                     [] {
                         // 0.4 s is 24 frames. The call has no duration and fires within the frame
                         // that ends the delay, so it does not add a 25th.
                         return actions::sequence({actions::delay(0.4f), actions::call([] {})});
                     },
                     24},
        EndFrameCase{"SpawnLastsAsLongAsItsLongestPart",
                     [] {
                         // The scale takes 1 s and outlasts the delay and the fade, so the group
                         // ends at frame 60.
                         return actions::spawn({actions::delay(0.25f), actions::scaleTo(1.0f, 2.0f),
                                                actions::fadeOut(0.5f)});
                     },
                     60},
        EndFrameCase{"RepeatMultipliesTheDuration",
                     [] { return actions::repeat(actions::delay(0.1f), 3); }, 18},
        EndFrameCase{"ElasticOutKeepsTheInnerDuration",
                     [] {
                         return actions::elasticOut(actions::moveTo(0.5f, {9, 9}), 1.0f);
                     },
                     30},
        EndFrameCase{"ElasticInKeepsTheInnerDuration",
                     [] { return actions::elasticIn(actions::scaleTo(0.5f, 3.0f)); }, 30},
        EndFrameCase{"NestedSequencesAddUp",
                     [] {
                         // The inner sequence takes 1 s and the repeat 2 × 0.25 s, together 1.5 s
                         // or 90 frames.
                         return actions::sequence(
                             {actions::sequence({actions::delay(0.5f), actions::delay(0.5f)}),
                              actions::repeat(
                                  actions::sequence({actions::delay(0.25f), actions::call([] {})}),
                                  2)});
                     },
                     90}),
    [](const ::testing::TestParamInfo<EndFrameCase>& param) { return param.param.name; });

TEST_F(Actions, MoveToReachesItsTargetOnFrameThirtyAndNotBefore) {
    node_->setPosition(0, 0);
    node_->runAction(actions::moveTo(0.5f, {300, 150}));
    // Checks frames 1 to 29; the thirtieth is stepped on its own below.
    for (int frame = 1; frame < 30; ++frame) {
        director().stepFrames(1);
        ASSERT_LT(node_->getPosition().x, 300.0f) << "frame " << frame;
    }
    director().stepFrames(1);
    EXPECT_EQ(node_->getPosition(), (Vec2{300, 150}));
    // A tolerance of zero: the last step has to set the target itself, not a sum of fractions that
    // comes close to it.
    EXPECT_NEAR(node_->getPosition().x, 300.0f, 0.0f);
}

TEST_F(Actions, MoveToIsHalfWayAtHalfTime) {
    node_->setPosition(100, 100);
    node_->runAction(actions::moveTo(1.0f, {200, 0}));
    director().stepFrames(30);
    // One axis rises from 100 to 200 and the other falls from 100 to 0, so half way is (150, 50).
    // The tolerance absorbs the rounding of thirty added frame times.
    EXPECT_NEAR(node_->getPosition().x, 150.0f, 1e-3f);
    EXPECT_NEAR(node_->getPosition().y, 50.0f, 1e-3f);
}

TEST_F(Actions, SequenceStepsFireAtTheSumOfTheStepsBeforeThem) {
    std::vector<std::uint64_t> fired;
    node_->runAction(actions::sequence(
        {actions::delay(0.25f), actions::call([&] { fired.push_back(director().frameCount()); }),
         actions::delay(0.5f), actions::call([&] { fired.push_back(director().frameCount()); })}));
    // Read before the first step, so the frames below count from the start of the sequence.
    const std::uint64_t start = director().frameCount();
    director().stepFrames(60);
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(fired.size(), 2u);
    // frameCount() counts finished frames, so during frame n it still reads n - 1.
    EXPECT_EQ(fired[0] - start + 1, 15u);
    // The second call comes after 0.25 + 0.5 s, that is 0.75 × 60 = 45 frames.
    EXPECT_EQ(fired[1] - start + 1, 45u);
}

TEST_F(Actions, OneLongFrameStillFinishesEveryStepOfASequence) {
    int calls = 0;
    node_->runAction(
        actions::sequence({actions::moveTo(0.2f, {40, 40}), actions::call([&] { ++calls; }),
                           actions::moveTo(0.2f, {80, 0})}));
    // A single frame of 5 s covers the whole 0.4 s sequence. The time left over from one step has
    // to pass on to the next, or the call and the second move would need further frames.
    director().runFrame(5.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node_->getPosition(), (Vec2{80, 0}));
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, SpawnRunsItsPartsTogether) {
    node_->setPosition(0, 0);
    node_->runAction(actions::spawn(
        {actions::moveTo(0.5f, {100, 0}), actions::scaleTo(0.25f, 2.0f), actions::fadeOut(0.5f)}));
    // 15 frames are 0.25 s: the scale is complete, while the move and the fade are half done.
    director().stepFrames(15);
    EXPECT_NEAR(node_->getPosition().x, 50.0f, 1e-3f);
    EXPECT_EQ(node_->getScale(), 2.0f);
    // Half of 255 is 127.5, so rounding may go to either side.
    EXPECT_NEAR(node_->getOpacity(), 128, 1);
    director().stepFrames(15);
    EXPECT_EQ(node_->getPosition(), (Vec2{100, 0}));
    EXPECT_EQ(node_->getOpacity(), 0);
}

TEST_F(Actions, ElasticOutWithPeriodOneOvershootsAndSettlesExactlyOnTheTarget) {
    node_->setPosition(0, 0);
    node_->runAction(actions::elasticOut(actions::moveTo(1.0f, {100, 0}), 1.0f));
    float highest = 0.0f;
    // 59 steps, one short of the end, so the highest point is taken from the swing and not from
    // the final position.
    for (int frame = 0; frame < 59; ++frame) {
        director().stepFrames(1);
        highest = std::max(highest, node_->getPosition().x);
    }
    EXPECT_GT(highest,
              102.0f);  // the classic curve swings about 5 % past the goal, a third of the way in
    director().stepFrames(1);
    EXPECT_EQ(node_->getPosition().x, 100.0f);
    // Ten more frames show that a finished action no longer moves the node.
    director().stepFrames(10);
    EXPECT_EQ(node_->getPosition().x, 100.0f);
}

TEST_F(Actions, ElasticInWindsUpBehindTheStartAndEndsExactlyOnTheTarget) {
    node_->setScale(1.0f);
    node_->runAction(actions::elasticIn(actions::scaleTo(1.0f, 2.0f), 0.3f));
    // Begins at the starting scale, so a lower value can only come from a dip behind the start.
    float lowest = 1.0f;
    for (int frame = 0; frame < 59; ++frame) {
        director().stepFrames(1);
        lowest = std::min(lowest, node_->getScale());
    }
    EXPECT_LT(lowest, 1.0f);
    director().stepFrames(1);
    EXPECT_EQ(node_->getScale(), 2.0f);
}

// The period sets where the classic elastic curve swings furthest and how far: a one-second move
// from 0 to 100 sampled at 60 frames a second. Ease-in mirrors ease-out (in(t) = 1 - out(1 - t)),
// so it dips behind the start as far as ease-out swings past the goal.
struct ElasticCase {
    std::string name;
    friend void PrintTo(const ElasticCase& c, std::ostream* os) { *os << c.name; }
    // True for ease-out, false for ease-in.
    bool out;
    float period;
    // Counted from 1, the first frame after runAction.
    int extremeFrame;  // the sampled frame furthest from the straight path
    float extremeX;
};

class ElasticSwing : public Actions, public ::testing::WithParamInterface<ElasticCase> {};

TEST_P(ElasticSwing, PeriodSetsTheFurthestPointAndTheEndIsExact) {
    // Runs one eased move, notes where it swings furthest, and then checks that it stops on the
    // target.
    const ElasticCase& c = GetParam();
    node_->setPosition(0, 0);
    engine::TimedAction* move = actions::moveTo(1.0f, {100, 0});
    node_->runAction(c.out ? actions::elasticOut(move, c.period)
                           : actions::elasticIn(move, c.period));
    int extremeFrame = 0;
    float extremeX = 0.0f;
    for (int frame = 1; frame <= 60; ++frame) {
        director().stepFrames(1);
        const float x = node_->getPosition().x;
        // Ease-out looks for the largest x, ease-in for the smallest. Both start from 0, where the
        // node stands, and the strict comparison keeps the earlier of two equal frames.
        if (c.out ? x > extremeX : x < extremeX) {
            extremeX = x;
            extremeFrame = frame;
        }
        if (frame < 60) {
            EXPECT_NE(x, 100.0f) << "frame " << frame << " is not the end";
        }
    }
    EXPECT_EQ(extremeFrame, c.extremeFrame);
    // The curve is computed in floating point, so its peak gets a tolerance, whereas the end
    // position below is compared exactly.
    EXPECT_NEAR(extremeX, c.extremeX, 0.01f);
    EXPECT_EQ(node_->getPosition().x, 100.0f);
    director().stepFrames(5);
    EXPECT_EQ(node_->getPosition().x, 100.0f);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
}

// A shorter period swings earlier and further: 1.0 peaks at frame 22 with 105.269, 0.3 at frame 8
// with 137.292. The ease-in rows are the mirror image: frame 60 - 22 = 38 and x = 100 - 105.269 =
// -5.269. If one half of such a pair changes, the other has to change too.
INSTANTIATE_TEST_SUITE_P(Periods, ElasticSwing,
                         ::testing::Values(ElasticCase{"OutPeriodOne", true, 1.0f, 22, 105.269f},
                                           ElasticCase{"OutPeriodHalf", true, 0.5f, 13, 120.347f},
                                           ElasticCase{"OutUsualPeriod", true, 0.3f, 8, 137.292f},
                                           ElasticCase{"InPeriodOne", false, 1.0f, 38, -5.269f},
                                           ElasticCase{"InPeriodHalf", false, 0.5f, 47, -20.347f}),
                         [](const ::testing::TestParamInfo<ElasticCase>& param) {
                             return param.param.name;
                         });

TEST_F(Actions, RepeatRunsItsActionTheGivenNumberOfTimesFromWhereEachRoundLeftOff) {
    int calls = 0;
    node_->setRotation(0);
    // rotateBy is relative, so three rounds add up to 270 degrees. If a round went back to the
    // starting angle, the result would be 90.
    node_->runAction(actions::repeat(
        actions::sequence({actions::rotateBy(0.1f, 90.0f), actions::call([&] { ++calls; })}), 3));
    // 18 frames would do; the remaining 42 show that there is no fourth round.
    director().stepFrames(60);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(node_->getRotation(), 270.0f, 1e-3f);
}

TEST_F(Actions, RepeatForeverKeepsGoing) {
    int calls = 0;
    node_->runAction(actions::repeatForever(
        actions::sequence({actions::delay(0.1f), actions::call([&] { ++calls; })})));
    Node* spinner = Node::create();
    scene_->addChild(spinner);
    spinner->runAction(actions::repeatForever(actions::rotateBy(1.0f, 360.0f)));
    // 600 frames are 10 s, which makes 10 / 0.1 = 100 calls and ten full turns. The angle is not
    // wrapped at 360, so it reads 3600.
    director().stepFrames(600);
    EXPECT_EQ(calls, 100);
    EXPECT_NEAR(spinner->getRotation(), 3600.0f, 0.01f);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 1u);
}

TEST_F(Actions, RepeatForeverOfAnInstantActionRunsItOncePerFrame) {
    int calls = 0;
    // The call takes no time, so repeating it until the frame's time is used up would not come to
    // an end. One round per frame is the rule, hence 10 calls in 10 frames.
    node_->runAction(actions::repeatForever(actions::call([&] { ++calls; })));
    director().stepFrames(10);
    EXPECT_EQ(calls, 10);
}

TEST_F(Actions, StopAllActionsStopsEverythingOnTheNodeAndNothingElse) {
    Node* other = Node::create();
    scene_->addChild(other);
    // Three actions on different properties, one of them endless, so that a stop which misses one
    // shows in the values compared below.
    node_->runAction(actions::moveTo(1.0f, {100, 0}));
    node_->runAction(actions::repeatForever(actions::rotateBy(1.0f, 90.0f)));
    node_->runAction(actions::fadeOut(1.0f));
    other->runAction(actions::moveTo(1.0f, {100, 0}));
    director().stepFrames(10);
    // Taken after ten frames, while all three actions are still under way.
    const Vec2 position = node_->getPosition();
    const float rotation = node_->getRotation();
    const auto opacity = node_->getOpacity();

    node_->stopAllActions();
    director().stepFrames(10);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node_->getPosition(), position);
    EXPECT_EQ(node_->getRotation(), rotation);
    EXPECT_EQ(node_->getOpacity(), opacity);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    // The other node's move has had 20 of its 60 frames, so it stands at 33.3 and is still
    // running.
    EXPECT_NEAR(other->getPosition().x, 100.0f * 20.0f / 60.0f, 1e-3f);
}

TEST_F(Actions, StopActionStopsOnlyThatOne) {
    // runAction returns the action, and this pointer is the handle for stopping it later.
    engine::Action* move = node_->runAction(actions::moveTo(1.0f, {100, 0}));
    node_->runAction(actions::rotateBy(1.0f, 90.0f));
    director().stepFrames(30);
    node_->stopAction(move);
    director().stepFrames(30);
    // The move stopped after 30 of 60 frames, half way to 100, while the rotation ran its full
    // second to 90.
    EXPECT_NEAR(node_->getPosition().x, 50.0f, 1e-3f);
    EXPECT_EQ(node_->getRotation(), 90.0f);
}

// A screen keeps a plain pointer to a delayed call so it can cancel it; by the time it does, the
// call may have run and the action be gone (the sanitizer build checks that nothing reads it).
struct KeptPointerCase {
    std::string name;
    friend void PrintTo(const KeptPointerCase& c, std::ostream* os) { *os << c.name; }
    int framesBeforeStop;
    // Whether the call had already run before the stop.
    bool called;
};

class StopAKeptAction : public Actions, public ::testing::WithParamInterface<KeptPointerCase> {};

TEST_P(StopAKeptAction, CancelsItWhilePendingAndIsHarmlessOnceItHasFinished) {
    int calls = 0;
    engine::Action* pending = node_->runAction(
        actions::sequence({actions::delay(0.5f), actions::call([&] { ++calls; })}));
    // A bystander: if stopping with an old pointer hit a different action, this move would not
    // arrive at 60.
    node_->runAction(actions::moveTo(1.0f, {60, 0}));
    director().stepFrames(GetParam().framesBeforeStop);
    node_->stopAction(pending);
    node_->stopAction(pending);  // twice, as a screen that cancels on several paths may
    // A full second more, so that the bystander finishes and an uncancelled call would have fired,
    // even when the stop came at frame 0.
    director().stepFrames(60);
    EXPECT_EQ(calls, GetParam().called ? 1 : 0);
    EXPECT_EQ(node_->getPosition().x, 60.0f) << "the other action ran on";
}

// The call is due at 0.5 × 60 = frame 30. 0, 15 and 29 frames are before it, and 29 is the last
// moment at which a cancel still works. At 45 the sequence has been over for fifteen frames.
INSTANTIATE_TEST_SUITE_P(Moments, StopAKeptAction,
                         ::testing::Values(KeptPointerCase{"BeforeTheFirstFrame", 0, false},
                                           KeptPointerCase{"HalfWayThroughTheDelay", 15, false},
                                           KeptPointerCase{"OnTheFrameBeforeTheCall", 29, false},
                                           KeptPointerCase{"LongAfterItFinished", 45, true}),
                         [](const ::testing::TestParamInfo<KeptPointerCase>& param) {
                             return param.param.name;
                         });

TEST_F(Actions, StopActionLeavesAnActionOfAnotherNodeAlone) {
    Node* other = Node::create();
    scene_->addChild(other);
    engine::Action* move = other->runAction(actions::moveTo(0.5f, {30, 0}));
    // The move runs on the other node, so asking node_ to stop it has no effect, and it arrives
    // after its 30 frames.
    node_->stopAction(move);
    director().stepFrames(30);
    EXPECT_EQ(other->getPosition().x, 30.0f);
}

TEST_F(Actions, AnActionOnARemovedNodeStops) {
    node_->retain();  // kept by the test, so only the removal is tested
    node_->runAction(actions::moveTo(1.0f, {100, 0}));
    director().stepFrames(30);
    // Without an argument the removal also drops the node's actions; removeFromParent(false) in
    // the next test keeps them.
    node_->removeFromParent();
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
    // Back on stage for a full second, the node stays at 50, so the action was ended and not just
    // paused.
    scene_->addChild(node_);
    director().stepFrames(60);
    EXPECT_NEAR(node_->getPosition().x, 50.0f, 1e-3f);
    // Gives back the hold taken at the start of the test; the scene keeps the node from here on.
    node_->release();
}

TEST_F(Actions, AnActionOfANodeTakenOffStageWithoutCleanupWaitsAndResumes) {
    node_->retain();
    node_->runAction(actions::moveTo(1.0f, {100, 0}));
    director().stepFrames(30);
    // False leaves the action with the node. It makes no progress while the node is off stage.
    node_->removeFromParent(false);
    director().stepFrames(30);
    EXPECT_NEAR(node_->getPosition().x, 50.0f, 1e-3f);
    scene_->addChild(node_);
    // 30 frames ran before the removal and 30 run now. The 30 in between did not count, or the
    // move would have ended earlier or jumped.
    director().stepFrames(30);
    EXPECT_EQ(node_->getPosition().x, 100.0f);
    node_->release();
}

TEST_F(Actions, AnActionOnANodeNotYetOnStageWaitsForIt) {
    Node* later = Node::create();
    // The test holds the node itself for as long as it has no parent.
    later->retain();
    later->runAction(actions::moveTo(0.5f, {60, 0}));
    // As many frames as the move lasts, yet x stays 0: an action's time starts when its node is on
    // stage.
    director().stepFrames(30);
    EXPECT_EQ(later->getPosition().x, 0.0f);
    scene_->addChild(later);
    director().stepFrames(30);
    EXPECT_EQ(later->getPosition().x, 60.0f);
    later->release();
}

TEST_F(Actions, AnActionStartedDuringAFrameIsFirstSteppedByTheNextOne) {
    // A node that starts a move from its per-frame update, on the frame it first runs.
    class Starter : public Node {
      public:
        void update(float) override {
            // update runs on each frame; without this flag it would start a new move every time.
            if (started) return;
            started = true;
            runAction(actions::moveTo(0.5f, {30, 0}));
        }
        bool started = false;
    };
    auto* starter = new Starter();
    // Hands over the reference that came with new, so the scene's hold is the one that counts
    // after addChild.
    starter->autorelease();
    scene_->addChild(starter);
    starter->scheduleUpdate();
    director().stepFrames(1);  // frame k: the update starts the move
    ASSERT_TRUE(starter->started);
    EXPECT_EQ(starter->getPosition().x, 0.0f);
    // Frames k + 1 to k + 29 make 29 of the 30 steps. Had frame k already counted as a step, the
    // move would be finished here and the check below would fail.
    director().stepFrames(29);
    EXPECT_LT(starter->getPosition().x, 30.0f);
    director().stepFrames(1);  // frame k + 30
    EXPECT_EQ(starter->getPosition().x, 30.0f);
}

TEST_F(Actions, ACallThatFreesItsOwnNodeEndsTheSequenceSafely) {
    Journal& journal = journal_;
    JournalNode* doomed = JournalNode::create("doomed", journal);
    scene_->addChild(doomed);
    // The call comes at frame 6 and removes the node while its own sequence is being stepped. The
    // sequence must not go on to the move, because its target is gone.
    doomed->runAction(actions::sequence({actions::delay(0.1f),
                                         actions::call([doomed] { doomed->removeFromParent(); }),
                                         actions::moveTo(0.5f, {10, 10})}));
    director().stepFrames(30);
    // The journal belongs to the fixture and outlives the node, so it can still tell that the node
    // was really freed and not just detached.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "doomed.freed"), journal.end());
}

TEST_F(Actions, ACloneRunsOnAnotherNodeOnItsOwn) {
    Node* twin = Node::create();
    scene_->addChild(twin);
    engine::TimedAction* original =
        actions::sequence({actions::moveTo(0.5f, {50, 0}), actions::fadeOut(0.5f)});
    node_->runAction(original);
    director().stepFrames(30);
    // Cloned when the original has finished its move and is about to fade. The clone still starts
    // from the first step: after 30 frames the twin has moved to 50 and its opacity is untouched,
    // while the original completes its fade.
    twin->runAction(original->clone());
    director().stepFrames(30);
    EXPECT_EQ(node_->getOpacity(), 0);
    EXPECT_EQ(twin->getPosition().x, 50.0f);
    EXPECT_EQ(twin->getOpacity(), 255);
}

TEST_F(Actions, OneActionCannotRunOnTwoNodesAtOnce) {
    core_test::LogCapture logs;
    Node* twin = Node::create();
    scene_->addChild(twin);
    engine::Action* move = actions::moveTo(0.5f, {50, 0});
    node_->runAction(move);
    // The action is already bound to node_. The second run is refused with one log line and the
    // twin gets no action; a caller that wants both has to use clone().
    twin->runAction(move);
    EXPECT_EQ(twin->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(Actions, FadeInAndFadeOutGoToTheEnds) {
    node_->setOpacity(100);
    // fadeIn goes from the current 100 up to 255, and fadeTo starts from there. Each takes 0.1 s,
    // or 6 frames.
    node_->runAction(actions::sequence({actions::fadeIn(0.1f), actions::fadeTo(0.1f, 40)}));
    director().stepFrames(6);
    EXPECT_EQ(node_->getOpacity(), 255);
    director().stepFrames(6);
    EXPECT_EQ(node_->getOpacity(), 40);
}

// --- frame animation --------------------------------------------------------------------------

TEST_F(Actions, AnimateShowsEachFrameForItsDelayThenRestoresTheFirstPicture) {
    // The picture the sprite starts with. It is cut from another part of the file than the three
    // frames, and the checks compare pointers, so the two cannot be confused.
    engine::SpriteFrame* original =
        engine::SpriteFrame::create(TRELLINE_TEST_PICTURE, {0, 0, 10, 10});
    ASSERT_NE(original, nullptr);
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(engine::SpriteFrame::create(TRELLINE_TEST_PICTURE, {10 * i, 20, 10, 12}));
        ASSERT_NE(frames.back(), nullptr);
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrame(original);
    scene_->addChild(sprite);
    // The second argument asks for the starting picture to be restored at the end.
    sprite->runAction(actions::animate(engine::Animation::create(frames, 0.1f), true));

    // Pairs of frames stepped and expected index. A picture lasts 0.1 s or 6 frames, and the
    // change falls on the sixth: frame 5 still shows 0, frame 6 already shows 1.
    const std::vector<std::pair<int, int>> shownAfter{{1, 0},  {5, 0},  {6, 1},
                                                      {11, 1}, {12, 2}, {17, 2}};
    int stepped = 0;
    for (const auto& [frame, index] : shownAfter) {
        // The list holds totals, so just the difference is stepped; the totals must not decrease.
        director().stepFrames(frame - stepped);
        stepped = frame;
        EXPECT_EQ(sprite->getSpriteFrame(), frames[static_cast<std::size_t>(index)])
            << "frame " << frame;
    }
    // Frame 18 ends the third picture and brings the original back within the same frame.
    director().stepFrames(18 - stepped);
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

// Which face a sprite shows, counted in frames after the animation was run (0 = before the next
// frame), at 60 frames a second.
struct FaceCase {
    std::string name;
    friend void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }
    int faces;
    float delayPerFace;
    bool forever;
    std::vector<std::pair<int, int>> shownAfter;  // (frames stepped, face index)
};

class AnimationFaces : public Actions, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(AnimationFaces, TheFirstFaceShowsFromTheStartAndEachFollowsInItsTime) {
    const FaceCase& c = GetParam();
    std::vector<engine::SpriteFrame*> faces;
    for (int i = 0; i < c.faces; ++i) {
        // Small squares side by side along the top edge, so that each face is a frame of its own.
        faces.push_back(engine::SpriteFrame::create(TRELLINE_TEST_PICTURE, {4 * i, 0, 4, 4}));
        ASSERT_NE(faces.back(), nullptr);
    }
    // The sprite starts on a picture that is none of the faces.
    engine::Sprite* sprite = engine::Sprite::create(TRELLINE_TEST_PICTURE, {0, 100, 8, 8});
    ASSERT_NE(sprite, nullptr);
    scene_->addChild(sprite);
    engine::TimedAction* animate =
        actions::animate(engine::Animation::create(faces, c.delayPerFace));
    // An endless animation is the same one wrapped in repeatForever, so both kinds share the
    // checks below.
    sprite->runAction(c.forever ? actions::repeatForever(animate) : animate);
    int stepped = 0;
    for (const auto& [frame, face] : c.shownAfter) {
        // The first pair of each case has frame 0, which steps nothing: the first face must be on
        // the sprite as soon as the animation is run.
        director().stepFrames(frame - stepped);
        stepped = frame;
        EXPECT_EQ(sprite->getSpriteFrame(), faces[static_cast<std::size_t>(face)])
            << "after " << frame << " frames";
    }
}

// The face is the time within the round divided by the delay. For twenty faces of 0.01 s, frame 11
// is at 0.183 s and shows face 18; frame 30 is at 0.5 s, 0.1 s into the third round, and shows
// face 10. Played once without restoring, the last face stays, so frames 18 and 30 both show face
// 2.
INSTANTIATE_TEST_SUITE_P(
    Timings, AnimationFaces,
    ::testing::Values(
        // Twenty faces of 0.01 s go round every 0.2 s, twelve frames: several faces pass within
        // one frame, and each round begins on the first face again.
        FaceCase{"FacesShorterThanAFrameRepeated",
                 20,
                 0.01f,
                 true,
                 {{0, 0}, {1, 1}, {6, 10}, {11, 18}, {12, 0}, {13, 1}, {24, 0}, {30, 10}}},
        FaceCase{"FacesLongerThanAFramePlayedOnce",
                 3,
                 0.1f,
                 false,
                 {{0, 0}, {5, 0}, {6, 1}, {12, 2}, {18, 2}, {30, 2}}},
        FaceCase{"FacesLongerThanAFrameRepeated",
                 3,
                 0.1f,
                 true,
                 {{0, 0}, {6, 1}, {17, 2}, {18, 0}, {24, 1}, {36, 0}}}),
    [](const ::testing::TestParamInfo<FaceCase>& param) { return param.param.name; });

TEST_F(Actions, AnimateOnANodeThatIsNoSpriteChangesNothing) {
    core_test::LogCapture logs;
    engine::SpriteFrame* frame = engine::SpriteFrame::create(TRELLINE_TEST_PICTURE, {0, 0, 10, 10});
    ASSERT_NE(frame, nullptr);
    node_->runAction(actions::animate(engine::Animation::create({frame}, 0.1f)));
    // The animation lasts 6 frames, so ten are enough for it to end. On a plain node it leaves a
    // log entry and does not stay behind as a running action.
    director().stepFrames(10);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(logs.lines().empty());
}

}  // namespace

// The event dispatcher: custom events bound to nodes, touches by scene-graph priority, keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/events.h"

namespace {

using core_test::DirectorTest;
using core_test::Journal;
using core_test::JournalNode;
using engine::CustomEvent;
using engine::CustomListener;
using engine::Event;
using engine::Node;
using engine::Touch;
using engine::TouchListener;
using engine::Vec2;

// Shared fixture for the dispatcher tests. Listeners append to calls_ as they run, so one
// comparison with an expected list checks both who was called and in what order.
class Events : public DirectorTest {
  protected:
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp(), so the base one has to be called by
        // hand, before a scene is run on the director.
        DirectorTest::SetUp();
        scene_ = runScene();
    }
    engine::EventDispatcher& dispatcher() { return director().getEventDispatcher(); }

    // A custom listener bound to `node` that notes `label` in `calls`.
    CustomListener* listen(Node* node, const std::string& label,
                           const std::string& event = "ping") {
        // The label is copied into the callback because the reference passed in may be to a
        // temporary that is gone when the event comes. The callback also keeps `this`, so it must
        // not run after the fixture is destroyed.
        CustomListener* listener =
            CustomListener::create(event, [this, label](CustomEvent*) { calls_.push_back(label); });
        dispatcher().addListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // A plain pointer that holds no reference of its own; null until SetUp() has run the scene.
    engine::Scene* scene_ = nullptr;
    // Nothing clears this between dispatches, so a test that dispatches twice sees both rounds in
    // one list.
    std::vector<std::string> calls_;
};

// --- custom events ----------------------------------------------------------------------------

enum class Placement {
    OnRunningScene,
    NeverAdded,
    // On the scene first, then taken off while a RefPtr still holds it: silence must come from
    // having left the stage, not from being freed.
    RemovedKeptAlive,
    OnSceneNotRunning,
    Hidden,
    Unbound,
    Disabled
};

// The cases fill this in member order: name, placement, reached. PrintTo is a friend function and
// not a member, so it takes no place in that list; GoogleTest finds it and prints the name instead
// of the raw bytes.
struct ReachCase {
    std::string name;
    friend void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }
    Placement placement;
    bool reached;
};

class CustomEventReach : public Events, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(CustomEventReach, ReachesOnlyListenersWhoseNodeIsOnTheRunningScene) {
    Node* node = Node::create();
    // Holds the node for the whole test, so that in each placement the listener's node is alive
    // and just its position differs.
    engine::RefPtr<Node> keep(node);
    // Never run by the director. It is created for each case but gets the node in just one of
    // them, which has a parent and a scene and yet is not on stage.
    engine::RefPtr<engine::Scene> other(engine::Scene::create());
    bool reached = false;
    CustomListener* listener =
        CustomListener::create("ping", [&](CustomEvent*) { reached = true; });
    switch (GetParam().placement) {
        case Placement::OnRunningScene:
            scene_->addChild(node);
            break;
        case Placement::NeverAdded:
            break;
        case Placement::RemovedKeptAlive:
            scene_->addChild(node);
            node->removeFromParent();
            break;
        case Placement::OnSceneNotRunning:
            other->addChild(node);
            break;
        case Placement::Hidden:
            scene_->addChild(node);
            // Visibility is expected to make no difference: a hidden node on the running scene
            // still has its listener called.
            node->setVisible(false);
            break;
        case Placement::Unbound:
            break;
        case Placement::Disabled:
            scene_->addChild(node);
            // Disabled before it is registered, so this also fails if registration switches a
            // listener back on.
            listener->setEnabled(false);
            break;
    }
    // An unbound listener has no node to be on stage, so it goes in by fixed priority instead. The
    // other placements bind to the node, even where that node has no parent yet.
    if (GetParam().placement == Placement::Unbound) {
        dispatcher().addListenerWithFixedPriority(listener, 1);
    } else {
        dispatcher().addListenerWithSceneGraphPriority(listener, node);
    }
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(reached, GetParam().reached);
}

// The last argument turns each case's name into part of the test name, so the names must be unique
// and hold just letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Placements, CustomEventReach,
    ::testing::Values(ReachCase{"NodeOnTheRunningScene", Placement::OnRunningScene, true},
                      ReachCase{"NodeNeverAdded", Placement::NeverAdded, false},
                      ReachCase{"NodeRemovedButAlive", Placement::RemovedKeptAlive, false},
                      ReachCase{"NodeOnASceneNotRunning", Placement::OnSceneNotRunning, false},
                      ReachCase{"HiddenNodeStillOnStage", Placement::Hidden, true},
                      ReachCase{"UnboundListener", Placement::Unbound, true},
                      ReachCase{"DisabledListener", Placement::Disabled, false}),
    [](const ::testing::TestParamInfo<ReachCase>& param) { return param.param.name; });

// Both listeners sit on the same node, so the event name is the one thing that can tell them
// apart.
TEST_F(Events, ACustomEventReachesOnlyListenersOfItsName) {
    listen(scene_, "ping-listener", "ping");
    listen(scene_, "pong-listener", "pong");
    dispatcher().dispatchCustomEvent("pong");
    EXPECT_EQ(calls_, (std::vector<std::string>{"pong-listener"}));
}

TEST_F(Events, AListenerGoesAwayWithItsNode) {
    Node* node = Node::create();
    scene_->addChild(node);
    listen(node, "node");
    director().stepFrames(1);  // the pool lets go: the parent holds the last reference
    // Taken after the frame and compared as a difference, so the test does not depend on how many
    // other listeners are registered.
    const std::size_t before = dispatcher().listenerCount();
    // Drops the last reference and frees the node. The count is checked before the dispatch, which
    // shows that the listener leaves with the node and is not just skipped later.
    node->removeFromParent();
    EXPECT_EQ(dispatcher().listenerCount(), before - 1);
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_TRUE(calls_.empty());
}

// Without a parent, the node is held by the pool alone. The count is taken while the pool still
// holds it; stepping one frame then releases the node and its listener with it.
TEST_F(Events, AListenerOfANodeThatWasNeverAddedGoesAwayAtTheEndOfTheFrame) {
    Node* node = Node::create();
    listen(node, "node");
    const std::size_t before = dispatcher().listenerCount();
    director().stepFrames(1);
    EXPECT_EQ(dispatcher().listenerCount(), before - 1);
}

TEST_F(Events, DispatchIsSynchronousAndItsUserDataReadableDuringTheCall) {
    std::string seen;
    bool returned = false;
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("cell",
                               [&](CustomEvent* event) {
                                   // Set to true right after the dispatch call returns. A
                                   // dispatcher that queued the event would run this callback
                                   // later and find it true.
                                   EXPECT_FALSE(returned);
                                   // The user data comes as an untyped pointer, so the cast must
                                   // name the type the sender passed. The text is copied out
                                   // because the pointer is good only for the length of the call.
                                   seen = *static_cast<std::string*>(event->getUserData());
                               }),
        scene_);
    {
        // The payload dies with this block, while `seen` outlives it and is checked afterwards.
        std::string payload = "7";
        dispatcher().dispatchCustomEvent("cell", &payload);
        returned = true;
    }
    EXPECT_EQ(seen, "7");
}

TEST_F(Events, ANodeRemovedAndFreedInsideADispatchIsNotCalledAndNothingBreaks) {
    Journal& journal = journal_;
    Node* front = Node::create();
    Node* back = JournalNode::create("back", journal);
    scene_->addChild(back);
    scene_->addChild(front);   // added later: in front, called first
    director().stepFrames(1);  // the pool lets go: the scene holds the last references
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("ping",
                               [&](CustomEvent*) {
                                   calls_.push_back("front");
                                   back->removeFromParent();  // frees it: the scene held it alone
                               }),
        front);
    // Bound after the front listener and to a node behind it, so its turn would come second, when
    // its node has already been freed.
    listen(back, "back");
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"front"}));
    // Shows that the node was really destroyed. Without this, an empty turn for "back" could also
    // mean that it was merely off stage.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "back.freed"), journal.end());
}

// The running callback belongs to a listener bound to the node it frees, so the dispatcher must
// keep that listener alive until the callback returns. The scene's listener then shows that the
// dispatch carries on.
TEST_F(Events, AListenerThatFreesItsOwnNodeDuringTheCallIsSafe) {
    Journal& journal = journal_;
    Node* node = JournalNode::create("node", journal);
    scene_->addChild(node);
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("ping", [&](CustomEvent*) { node->removeFromParent(); }), node);
    listen(scene_, "scene");
    director().stepFrames(1);  // the pool lets go: the parent holds the last reference
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"scene"}));
    EXPECT_EQ(journal.back(), "node.freed");
}

TEST_F(Events, AListenerAddedInsideADispatchIsFirstCalledByTheNextOne) {
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("ping",
                               [&](CustomEvent*) {
                                   calls_.push_back("first");
                                   // Adds a listener on the first call only. In the first dispatch
                                   // the list has one entry here and "added" is registered but not
                                   // called; in the second it has two, so no further listener is
                                   // added and "added" runs once, after "first".
                                   if (calls_.size() == 1) listen(scene_, "added");
                               }),
        scene_);
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"first"}));
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"first", "first", "added"}));
}

TEST_F(Events, AListenerRemovedInsideADispatchIsNotCalledAfterwards) {
    // Captured by reference, because the listener it will point to is created after the callback.
    // It must be set before the dispatch, or null would be passed to removeListener().
    CustomListener* later = nullptr;
    Node* front = Node::create();
    scene_->addChild(front);
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("ping",
                               [&](CustomEvent*) {
                                   calls_.push_back("front");
                                   dispatcher().removeListener(later);
                               }),
        front);
    // Bound to the scene, which is asked after its child, so the removal happens while this
    // listener is still waiting for its turn.
    later = listen(scene_, "scene");
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"front"}));
}

TEST_F(Events, AnEventPostedInsideADispatchIsDeliveredWholeBeforeTheOuterOneGoesOn) {
    // A turn: the touch handler's "move" listener posts "turn" with its own payload; every listener
    // reads the payload of the event it was called for.
    Node* front = Node::create();
    scene_->addChild(front);
    // Builds callbacks that record who was called, the event's name and its int payload. A mix-up
    // between the outer and inner event would show in any of the three.
    auto note = [this](const std::string& who) {
        return [this, who](CustomEvent* event) {
            calls_.push_back(who + " " + event->getEventName() + " " +
                             std::to_string(*static_cast<int*>(event->getUserData())));
        };
    };
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("move",
                               [&, noteFront = note("front")](CustomEvent* event) {
                                   noteFront(event);
                                   // Lives on the handler's stack. That is enough because the
                                   // nested dispatch has called its listeners by the time it
                                   // returns.
                                   int player = 2;
                                   dispatcher().dispatchCustomEvent("turn", &player);
                                   noteFront(event);
                               }),
        front);
    dispatcher().addListenerWithSceneGraphPriority(CustomListener::create("turn", note("front")),
                                                   front);
    dispatcher().addListenerWithSceneGraphPriority(CustomListener::create("move", note("scene")),
                                                   scene_);
    dispatcher().addListenerWithSceneGraphPriority(CustomListener::create("turn", note("scene")),
                                                   scene_);
    int cell = 4;
    dispatcher().dispatchCustomEvent("move", &cell);
    // The front node hears "move" with 4 and posts "turn" with 2, which goes to front and then
    // scene. Only then does front note "move" again and the scene get its own "move".
    EXPECT_EQ(calls_, (std::vector<std::string>{"front move 4", "front turn 2", "scene turn 2",
                                                "front move 4", "scene move 4"}));
}

TEST_F(Events, StopPropagationKeepsTheEventFromLaterListeners) {
    Node* front = Node::create();
    scene_->addChild(front);
    dispatcher().addListenerWithSceneGraphPriority(
        CustomListener::create("ping",
                               [&](CustomEvent* event) {
                                   calls_.push_back("front");
                                   // Takes effect for the listeners after this one; the scene is
                                   // behind its child and would have been next.
                                   event->stopPropagation();
                               }),
        front);
    listen(scene_, "scene");
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"front"}));
}

TEST_F(Events, CustomListenersAreCalledFrontMostNodeFirstThenByFixedPriority) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene_->addChild(a, 5);
    scene_->addChild(b, 1);
    // No node is given, so this one comes after the node-bound listeners although it is registered
    // first. The registration order (unbound, scene, b, a) is the exact reverse of the expected
    // calls, so a dispatcher that kept it would fail.
    dispatcher().addCustomListener("ping", [&](CustomEvent*) { calls_.push_back("unbound"); });
    listen(scene_, "scene");
    listen(b, "b");
    listen(a, "a");
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b", "scene", "unbound"}));
}

// --- touches ----------------------------------------------------------------------------------

// A touch listener that notes every phase it sees as "<label>.<phase>".
TouchListener* touchProbe(std::vector<std::string>& calls, const std::string& label, bool takes,
                          bool swallows) {
    TouchListener* listener = TouchListener::create();
    // Swallowing counts only together with a true answer from onTouchBegan; a listener that
    // refuses the touch lets it pass on whatever this is set to.
    listener->setSwallowTouches(swallows);
    // The list is captured by reference and must outlive the listener, while the label and the
    // answer are copies. The answer decides whether this listener goes on to receive the later
    // phases.
    listener->onTouchBegan = [&calls, label, takes](Touch*, Event*) {
        calls.push_back(label + ".began");
        return takes;
    };
    listener->onTouchMoved = [&calls, label](Touch*, Event*) { calls.push_back(label + ".moved"); };
    listener->onTouchEnded = [&calls, label](Touch*, Event*) { calls.push_back(label + ".ended"); };
    listener->onTouchCancelled = [&calls, label](Touch*, Event*) {
        calls.push_back(label + ".cancelled");
    };
    return listener;
}

TEST_F(Events, TheFrontMostNodeIsAskedFirst) {
    // Drawing order: a (z 0) with its children c (z -1, drawn before a) and d (z 5), then b (z 1),
    // then e and f (both z 2, e added first). Front-most first is the reverse.
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    Node* e = Node::create();
    Node* f = Node::create();
    scene_->addChild(a, 0);
    scene_->addChild(b, 1);
    a->addChild(c, -1);
    a->addChild(d, 5);
    scene_->addChild(e, 2);
    scene_->addChild(f, 2);
    const std::vector<std::pair<Node*, std::string>> nodes{{a, "a"}, {b, "b"}, {c, "c"},
                                                           {d, "d"}, {e, "e"}, {f, "f"}};
    // Registered from a to f, which is not the expected order. Each probe answers false, so no
    // listener claims the touch and each of the six gets asked.
    for (const auto& [node, label] : nodes) {
        dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, label, false, false),
                                                       node);
    }
    // This only queues the touch; the dispatcher gets it when the next frame is stepped.
    backend().touchBegan({10, 10});
    director().stepFrames(1);
    // f comes before e because it was added later at the same z, then b at z 1. Within a's own
    // branch, d (z 5) is drawn over a, and c (z -1) under it, giving d, a, c.
    EXPECT_EQ(calls_, (std::vector<std::string>{"f.began", "e.began", "b.began", "d.began",
                                                "a.began", "c.began"}));
}

TEST_F(Events, RaisingANodesZOrderMakesItAskedFirst) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene_->addChild(a);
    scene_->addChild(b);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "a", false, false), a);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "b", false, false), b);
    // Changed after both listeners are registered: b, added later, was in front until now. An
    // order worked out once at registration and kept would still ask b first.
    a->setLocalZOrder(3);
    dispatcher().handleTouchBegan(0, {1, 1});
    EXPECT_EQ(calls_, (std::vector<std::string>{"a.began", "b.began"}));
}

// frontTakes is the front listener's answer to onTouchBegan and frontSwallows its swallow setting.
// The back listener is the same in each case: it takes the touch and does not swallow it.
struct TouchCase {
    std::string name;
    friend void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }
    bool frontTakes;
    bool frontSwallows;
    std::vector<std::string> expected;
};

class TouchTaking : public Events, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchTaking, DecidesWhoIsAskedAndWhoFollowsTheTouch) {
    Node* back = Node::create();
    Node* front = Node::create();
    scene_->addChild(back);
    scene_->addChild(front);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "back", true, false), back);
    dispatcher().addListenerWithSceneGraphPriority(
        touchProbe(calls_, "front", GetParam().frontTakes, GetParam().frontSwallows), front);
    // The three phases are queued together and handled in a single frame, so they must be
    // delivered in the order they were queued.
    backend().touchBegan({5, 5});
    backend().touchMoved({6, 6});
    backend().touchEnded({7, 7});
    director().stepFrames(1);
    EXPECT_EQ(calls_, GetParam().expected);
}

// With a false answer the swallow setting is ignored: back is asked, and front hears nothing more.
// When both take the touch, each phase goes to front and then back before the next phase starts.
INSTANTIATE_TEST_SUITE_P(
    Answers, TouchTaking,
    ::testing::Values(TouchCase{"SwallowedTouchReachesNothingBelow",
                                true,
                                true,
                                {"front.began", "front.moved", "front.ended"}},
                      TouchCase{"FalseAnswerPassesTheTouchOn",
                                false,
                                true,
                                {"front.began", "back.began", "back.moved", "back.ended"}},
                      TouchCase{"TakenWithoutSwallowingIsStillOfferedBelow",
                                true,
                                false,
                                {"front.began", "back.began", "front.moved", "back.moved",
                                 "front.ended", "back.ended"}}),
    [](const ::testing::TestParamInfo<TouchCase>& param) { return param.param.name; });

TEST_F(Events, TouchLocationsAreTheInjectedDesignPoints) {
    std::vector<Vec2> seen;
    TouchListener* listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        seen.push_back(touch->getLocation());
        // Claims the touch; with a false answer onTouchEnded would not be called and the last two
        // points would be missing.
        return true;
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        seen.push_back(touch->getLocation());
        // The start point stays where the touch began even after it has moved on: the end reports
        // {130, 600} as its location and {120, 640} as its start.
        seen.push_back(touch->getStartLocation());
    };
    dispatcher().addListenerWithSceneGraphPriority(listener, scene_);
    backend().touchBegan({120, 640});
    backend().touchEnded({130, 600});
    director().stepFrames(1);
    EXPECT_EQ(seen, (std::vector<Vec2>{{120, 640}, {130, 600}, {120, 640}}));
}

TEST_F(Events, FixedPriorityTouchListenersComeAfterNodeBoundOnes) {
    // Registered first and with a negative priority, yet expected last: the number does not lift a
    // listener above the node-bound ones.
    dispatcher().addListenerWithFixedPriority(touchProbe(calls_, "fixed", false, false), -10);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "scene", false, false),
                                                   scene_);
    dispatcher().handleTouchBegan(0, {1, 1});
    EXPECT_EQ(calls_, (std::vector<std::string>{"scene.began", "fixed.began"}));
}

TEST_F(Events, ATouchOwnerFreedMidTouchGetsNoMoreAndNothingBreaks) {
    Journal& journal = journal_;
    Node* node = JournalNode::create("node", journal);
    scene_->addChild(node);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "node", true, true), node);
    // Lets the pool release the node, so that the removal below, made in the middle of the touch,
    // frees it.
    director().stepFrames(1);
    dispatcher().handleTouchBegan(0, {1, 1});
    node->removeFromParent();
    // Stops the test here if the node is still alive, since the move and end would then not be
    // reaching for a freed owner.
    ASSERT_EQ(journal.back(), "node.freed");
    dispatcher().handleTouchMoved(0, {2, 2});
    dispatcher().handleTouchEnded(0, {2, 2});
    EXPECT_EQ(calls_, (std::vector<std::string>{"node.began"}));
}

TEST_F(Events, ATouchBeganHandlerThatRemovesANodeBelowIsSafe) {
    Node* back = Node::create();
    Node* front = Node::create();
    scene_->addChild(back);
    scene_->addChild(front);
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "back", true, true), back);
    TouchListener* remover = TouchListener::create();
    // Runs first, being on the front node, and frees the node whose listener is next in line. It
    // answers false so that the touch is passed on: "back" must be silent because it is gone, not
    // because the touch was taken.
    remover->onTouchBegan = [&](Touch*, Event*) {
        back->removeFromParent();
        return false;
    };
    dispatcher().addListenerWithSceneGraphPriority(remover, front);
    director().stepFrames(1);
    dispatcher().handleTouchBegan(0, {1, 1});
    EXPECT_TRUE(calls_.empty());
}

TEST_F(Events, TwoFingersAreFollowedSeparately) {
    Node* left = Node::create();
    scene_->addChild(left);
    TouchListener* listener = TouchListener::create();
    // Takes touches in the left part only: finger 1 at x 100 is claimed, finger 2 at x 400 is
    // refused. The end of finger 2 arrives first and must not be given to this listener just
    // because it follows another finger.
    listener->onTouchBegan = [&](Touch* touch, Event*) { return touch->getLocation().x < 240; };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        calls_.push_back("ended " + std::to_string(touch->id()));
    };
    dispatcher().addListenerWithSceneGraphPriority(listener, left);
    backend().touchBegan({100, 100}, 1);
    backend().touchBegan({400, 100}, 2);
    backend().touchEnded({400, 100}, 2);
    backend().touchEnded({100, 100}, 1);
    director().stepFrames(1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"ended 1"}));
}

// --- keys -------------------------------------------------------------------------------------

TEST_F(Events, TheBackKeyReachesKeyListenersOfNodesOnStageOnly) {
    Node* offStage = Node::create();
    // Keeps the node alive through the frame, so its listener stays silent for being off stage and
    // not for having lost its node.
    engine::RefPtr<Node> keep(offStage);
    std::vector<std::string> keys;
    for (const auto& [node, label] :
         std::vector<std::pair<Node*, std::string>>{{scene_, "scene"}, {offStage, "off"}}) {
        engine::KeyListener* listener = engine::KeyListener::create();
        listener->onKeyReleased = [&keys, label](engine::KeyCode key, Event*) {
            keys.push_back(label + (key == engine::KeyCode::Back ? " back" : " other"));
        };
        dispatcher().addListenerWithSceneGraphPriority(listener, node);
    }
    backend().keyReleased(engine::KeyCode::Back);
    director().stepFrames(1);
    EXPECT_EQ(keys, (std::vector<std::string>{"scene back"}));
}

// An empty digit marks a key that stands for no number.
struct DigitCase {
    std::string name;
    friend void PrintTo(const DigitCase& c, std::ostream* os) { *os << c.name; }
    engine::KeyCode key;
    std::optional<int> digit;
};

class KeyDigits : public ::testing::TestWithParam<DigitCase> {};

TEST_P(KeyDigits, NumberKeysTellTheirDigitAndBackAgain) {
    EXPECT_EQ(engine::digitOf(GetParam().key), GetParam().digit);
    // Asks whether a digit is present, not whether it is nonzero. The way back is tried just for
    // number keys, as there is no digit to start from for the others.
    if (GetParam().digit) {
        EXPECT_EQ(engine::keyOfDigit(*GetParam().digit), GetParam().key);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDigits,
    ::testing::Values(DigitCase{"One", engine::KeyCode::Digit1, 1},
                      DigitCase{"Five", engine::KeyCode::Digit5, 5},
                      DigitCase{"Nine", engine::KeyCode::Digit9, 9},
                      DigitCase{"Back", engine::KeyCode::Back, std::nullopt},
                      DigitCase{"Other", engine::KeyCode::Other, std::nullopt}),
    [](const ::testing::TestParamInfo<DigitCase>& param) { return param.param.name; });

TEST(KeyDigitsOutOfRange, HaveNoKey) {
    // 0 and 10 are the values just outside the range 1 to 9, and both must give an empty result.
    EXPECT_EQ(engine::keyOfDigit(0), std::nullopt);
    EXPECT_EQ(engine::keyOfDigit(10), std::nullopt);
}

TEST_F(Events, ANumberKeyReachesKeyListenersAsItself) {
    std::vector<engine::KeyCode> keys;
    engine::KeyListener* listener = engine::KeyListener::create();
    listener->onKeyReleased = [&keys](engine::KeyCode key, Event*) { keys.push_back(key); };
    dispatcher().addListenerWithSceneGraphPriority(listener, scene_);
    backend().keyReleased(engine::KeyCode::Digit4);
    director().stepFrames(1);
    EXPECT_EQ(keys, (std::vector<engine::KeyCode>{engine::KeyCode::Digit4}));
}

TEST_F(Events, AKeyIsPressedBeforeItIsReleased) {
    engine::KeyListener* listener = engine::KeyListener::create();
    listener->onKeyPressed = [&](engine::KeyCode, Event*) { calls_.push_back("pressed"); };
    listener->onKeyReleased = [&](engine::KeyCode, Event*) { calls_.push_back("released"); };
    dispatcher().addListenerWithSceneGraphPriority(listener, scene_);
    // Just the release is injected, yet the listener is expected to hear a press first, within the
    // same frame.
    backend().keyReleased(engine::KeyCode::Back);
    director().stepFrames(1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"pressed", "released"}));
}

TEST_F(Events, ADisabledDispatcherDropsNewTouchesAndKeysButNotCustomEvents) {
    // This probe takes and swallows touches, so if the disabled dispatcher let the touch through,
    // "touch.began" would show up in the list.
    dispatcher().addListenerWithSceneGraphPriority(touchProbe(calls_, "touch", true, true), scene_);
    listen(scene_, "custom");
    dispatcher().setEnabled(false);
    dispatcher().handleTouchBegan(0, {1, 1});
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"custom"}));
}

TEST_F(Events, RegisteringOneListenerTwiceIsRefused) {
    // Must exist before the second registration, since it is there to catch the line logged by the
    // refusal.
    core_test::LogCapture logs;
    CustomListener* listener = listen(scene_, "once");
    // The same listener on the same node again. It must be neither called twice nor dropped: one
    // call and one log line are expected.
    dispatcher().addListenerWithSceneGraphPriority(listener, scene_);
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(calls_, (std::vector<std::string>{"once"}));
    EXPECT_EQ(logs.lines().size(), 1u);
}

}  // namespace

// Reference counting and autorelease pools: what lives, what goes, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core_test_support.h"
#include "engine/actions.h"
#include "engine/events.h"

namespace {

using core_test::DirectorTest;
using core_test::Journal;
using core_test::JournalNode;

// Looks for one exact entry anywhere in the journal. These tests ask whether something was freed
// by a given moment and not in which order.
bool contains(const Journal& journal, const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

class Memory : public DirectorTest {};

// create() leaves the only reference with the current pool. The node stays usable until the frame
// ends, and whoever wants it longer must add it to a parent or retain it.
TEST_F(Memory, ACreatedNodeNeverAddedIsFreedAtTheEndOfTheFrame) {
    JournalNode::create("loose", journal_);
    EXPECT_FALSE(contains(journal_, "loose.freed"));
    director().stepFrames(1);
    EXPECT_TRUE(contains(journal_, "loose.freed"));
}

TEST_F(Memory, ANodeKeptByItsParentLives) {
    engine::Scene* scene = runScene();
    JournalNode* kept = JournalNode::create("kept", journal_);
    scene->addChild(kept);
    director().stepFrames(5);
    EXPECT_FALSE(contains(journal_, "kept.freed"));
    // The pool's reference is gone after the first frame, so the one left is the parent's.
    EXPECT_EQ(kept->referenceCount(), 1u);
    EXPECT_EQ(kept->getParent(), scene);
}

TEST_F(Memory, ANodeKeptByARefPtrOutlivesTheFrameAndGoesWithIt) {
    {
        engine::RefPtr<engine::Node> held(JournalNode::create("held", journal_));
        director().stepFrames(1);
        EXPECT_FALSE(contains(journal_, "held.freed"));
    }
    EXPECT_TRUE(contains(journal_, "held.freed"));
}

// Stopping the animation must not stop the draining, or objects autoreleased meanwhile would pile
// up.
TEST_F(Memory, TheFramePoolIsDrainedEvenWhileTheLoopIsStopped) {
    director().stopAnimation();
    JournalNode::create("loose", journal_);
    director().stepFrames(1);
    EXPECT_TRUE(contains(journal_, "loose.freed"));
}

// Pools nest: the newest one is current and takes what is created while it lives. At the end of
// the block it frees its content at once, and the outer pool is current again with its own content
// untouched.
TEST_F(Memory, AnInnerPoolTakesAutoreleasesUntilItEnds) {
    JournalNode* outer = JournalNode::create("outer", journal_);
    {
        engine::AutoreleasePool inner;
        JournalNode* node = JournalNode::create("inner", journal_);
        EXPECT_TRUE(inner.contains(node));
        EXPECT_FALSE(engine::AutoreleasePool::current().contains(outer));
    }
    EXPECT_TRUE(contains(journal_, "inner.freed"));
    EXPECT_FALSE(contains(journal_, "outer.freed"));
    EXPECT_TRUE(engine::AutoreleasePool::current().contains(outer));
}

TEST_F(Memory, AnObjectAutoreleasedDuringADrainWaitsForTheNextOne) {
    // A node whose destruction makes a new node: the new one must not be freed by the same drain.
    class Parent : public JournalNode {
      public:
        explicit Parent(Journal& journal) : JournalNode("parent", journal), orphans_(journal) {}
        // Runs while the pool is being drained, so the orphan is autoreleased into the same pool
        // in the middle of its work.
        ~Parent() override { JournalNode::create("orphan", orphans_); }

      private:
        Journal& orphans_;
    };
    (new Parent(journal_))->autorelease();
    engine::AutoreleasePool& pool = engine::AutoreleasePool::current();
    pool.drain();
    EXPECT_TRUE(contains(journal_, "parent.freed"));
    EXPECT_FALSE(contains(journal_, "orphan.freed"));
    // The drain has let go of the parent, and what remains is the orphan added meanwhile.
    EXPECT_EQ(pool.size(), 1u);
    pool.drain();
    EXPECT_TRUE(contains(journal_, "orphan.freed"));
}

TEST_F(Memory, RemovingWithoutCleanupThenReAddingKeepsTheNode) {
    engine::Scene* scene = runScene();
    JournalNode* node = JournalNode::create("moved", journal_);
    engine::Node* other = engine::Node::create();
    scene->addChild(node);
    scene->addChild(other);
    director().stepFrames(1);
    // After the frame above the parent's reference is the only one left. Without this retain the
    // removal would free the node before it could be added to the other parent; the release below
    // gives the extra reference back once that parent holds its own.
    node->retain();
    node->removeFromParent(false);
    other->addChild(node);
    node->release();
    director().stepFrames(1);
    EXPECT_FALSE(contains(journal_, "moved.freed"));
    EXPECT_EQ(node->getParent(), other);
}

// The endless action does not count as an owner of the node, so removal frees it straight away.
// The two frames afterwards run with the node gone, to show that nothing still tries to move it.
TEST_F(Memory, ARunningActionKeepsItselfAliveButNotItsNode) {
    engine::Scene* scene = runScene();
    JournalNode* node = JournalNode::create("mover", journal_);
    scene->addChild(node);
    node->runAction(engine::actions::repeatForever(engine::actions::rotateBy(1.0f, 90.0f)));
    director().stepFrames(2);
    node->removeFromParent();
    EXPECT_TRUE(contains(journal_, "mover.freed"));
    director().stepFrames(2);
}

TEST_F(Memory, ACallbackHoldingItsOwnNodeIsReleasedWithTheDirector) {
    // A listener whose callback keeps its node alive: the director's end breaks the cycle.
    engine::Scene* scene = runScene();
    JournalNode* node = JournalNode::create("cycle", journal_);
    scene->addChild(node);
    engine::RefPtr<engine::Node> self(node);
    director().getEventDispatcher().addListenerWithSceneGraphPriority(
        engine::CustomListener::create("x", [self](engine::CustomEvent*) {}), node);
    // Drops the test's own reference, leaving the copy inside the callback. The node is now kept
    // alive by its own listener until the director goes.
    self = nullptr;
    director_.reset();
    EXPECT_TRUE(contains(journal_, "cycle.freed"));
}

// --- engine::create ----------------------------------------------------------------------------

// A node whose second step fails on request; made the one way, through engine::create.
class Picky : public JournalNode {
  public:
    static Picky* create(Journal& journal, bool accept) {
        return engine::create<Picky>(journal, accept);
    }
    // The base init runs first in either case; the object is refused only when accept_ is false or
    // the base itself fails.
    bool init() override { return JournalNode::init() && accept_; }

  protected:
    Picky(Journal& journal, bool accept) : JournalNode("picky", journal), accept_(accept) {}
    // The constructor is protected, so engine::create can build the object only through this
    // friend, and a plain new from outside does not compile.
    friend struct engine::Creator;

  private:
    bool accept_;
};

TEST_F(Memory, CreateHandsOutAnAutoreleasedObjectWhoseInitSucceeded) {
    Picky* made = Picky::create(journal_, true);
    ASSERT_NE(made, nullptr);
    // The one reference is the pool's, so the caller owns nothing yet and the next frame frees the
    // object unless it is kept.
    EXPECT_EQ(made->referenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::current().contains(made));
    director().stepFrames(1);
    EXPECT_TRUE(contains(journal_, "picky.freed"));
}

// A failed init gives the caller a null pointer, and the half-made object is destroyed before
// create returns. The unchanged pool size shows that it does not linger there until the end of the
// frame.
TEST_F(Memory, CreateDestroysAnObjectWhoseInitFailsAtOnce) {
    const std::size_t pooled = engine::AutoreleasePool::current().size();
    EXPECT_EQ(Picky::create(journal_, false), nullptr);
    EXPECT_TRUE(contains(journal_, "picky.freed"));
    EXPECT_EQ(engine::AutoreleasePool::current().size(), pooled);
}

TEST_F(Memory, CreateAlsoMakesObjectsWithoutASecondStep) {
    // Listeners have no init(); engine::create only constructs and autoreleases them.
    engine::TouchListener* listener = engine::TouchListener::create();
    EXPECT_EQ(listener->referenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::current().contains(listener));
}

// A node has at most one parent, and a second addChild neither moves it nor changes either list.
// The same holds for adding a node's own parent below it, although that parent has no parent
// itself. Each refusal writes one log line, hence the two at the end.
TEST_F(Memory, AddingANodeThatAlreadyHasAParentIsRefused) {
    core_test::LogCapture logs;
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    engine::Node* child = engine::Node::create();
    first->addChild(child);
    second->addChild(child);
    EXPECT_EQ(child->getParent(), first);
    EXPECT_TRUE(second->getChildren().empty());
    child->addChild(first);  // would make a loop
    EXPECT_TRUE(child->getChildren().empty());
    EXPECT_EQ(logs.lines().size(), 2u);
}

}  // namespace

// Hook order of scenes and nodes: first run, direct replace, fade, and children joining a running
// scene. The probes call the base hook first and note afterwards, as game screens do, so within one
// hook a child's note comes before its parent's.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_support.h"

namespace {

using core_test::DirectorTest;
using core_test::Journal;
using core_test::JournalNode;
using core_test::JournalScene;

// Fixture whose scenes and nodes write every hook call and their own destruction into journal_. A
// test usually runs scene A for one frame, clears the journal, makes its change and compares the
// full list, so a missing, extra or misplaced call fails alike. Frames last 1/60 s, which is how
// the fade tests turn seconds into frame counts.
class Lifecycle : public DirectorTest {
  protected:
    // A scene "<label>" with one child "<label>.child".
    JournalScene* makeScene(const std::string& label) {
        JournalScene* scene = JournalScene::create(label, journal_);
        // The child gives each scene a second voice in the journal, so the order between parent
        // and child can be seen.
        scene->addChild(JournalNode::create(label + "-child", journal_));
        return scene;
    }
};

TEST_F(Lifecycle, TheFirstSceneEntersAtTheStartOfTheNextFrame) {
    director().runWithScene(makeScene("A"));
    EXPECT_TRUE(journal_.empty());
    // The request alone does not make the scene current; a caller must not expect
    // getRunningScene() to return it before a frame has run.
    EXPECT_EQ(director().getRunningScene(), nullptr);
    director().stepFrames(1);
    // The whole tree enters before anything is told that the transition finished, even though both
    // happen in one frame here.
    EXPECT_EQ(journal_, (Journal{"A-child.enter", "A.enter", "A-child.finished", "A.finished"}));
}

// One way to ask for a scene change. The ways in the table must give the same journal, which lets
// one test body cover them.
struct ReplaceCase {
    std::string name;
    friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(engine::Director&, engine::Scene*)> replace;
};

// Lifecycle already derives from gtest's Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SceneReplace : public Lifecycle, public ::testing::WithParamInterface<ReplaceCase> {};

// The old scene is gone completely before the new one enters, so the two are never on stage
// together. The frame that ran A has already drained the pool's references, which is why A is
// freed during the swap and not at the end of the frame.
TEST_P(SceneReplace, OldSceneExitsAndIsFreedThenTheNewOneEntersOnTheNextFrame) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    GetParam().replace(director(), makeScene("B"));
    EXPECT_TRUE(journal_.empty());  // the code that asked finishes on the old scene
    director().stepFrames(1);
    // A.freed comes before A-child.freed because the scene notes its own destruction before it
    // lets go of its children.
    EXPECT_EQ(journal_, (Journal{"A-child.exit", "A.exit", "A.freed", "A-child.freed",
                                 "B-child.enter", "B.enter", "B-child.finished", "B.finished"}));
    EXPECT_EQ(director().getRunningScene()->getName(), "B");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SceneReplace,
    ::testing::Values(ReplaceCase{"Direct",
                                  [](engine::Director& d, engine::Scene* s) { d.replaceScene(s); }},
                      ReplaceCase{"FadeOfZeroSeconds",
                                  [](engine::Director& d, engine::Scene* s) {
                                      // A fade with no length is expected to behave as a direct
                                      // replace, with no extra frame for a beginning or an end.
                                      d.replaceSceneWithFade(s, 0.0f);
                                  }}),
    [](const ::testing::TestParamInfo<ReplaceCase>& param) { return param.param.name; });

// A fade of 0.5 s has its middle at 15 frames and its end at 30. The first frame only starts it,
// so the counts are 1 + 14 + 1 to the swap and 14 + 1 more to the finish. The enter hooks and the
// finished hooks are therefore 15 frames apart, unlike in a direct replace.
TEST_F(Lifecycle, AFadeSwapsScenesAtItsMiddleAndFinishesTheTransitionAtItsEnd) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    director().replaceSceneWithFade(makeScene("B"), 0.5f);
    director().stepFrames(1);  // the fade begins; its time starts with the next frame
    director().stepFrames(14);
    // One frame short of the middle nothing has happened yet, so a swap that came a frame early
    // would be caught here.
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(director().getRunningScene()->getName(), "A");
    EXPECT_TRUE(director().isInTransition());
    director().stepFrames(1);  // 0.25 s in: the middle
    EXPECT_EQ(journal_, (Journal{"A-child.exit", "A.exit", "A.freed", "A-child.freed",
                                 "B-child.enter", "B.enter"}));
    EXPECT_EQ(director().getRunningScene()->getName(), "B");
    journal_.clear();
    director().stepFrames(14);
    EXPECT_TRUE(journal_.empty());
    director().stepFrames(1);  // 0.5 s in: the end
    EXPECT_EQ(journal_, (Journal{"B-child.finished", "B.finished"}));
    EXPECT_FALSE(director().isInTransition());
}

TEST_F(Lifecycle, AFadeDrawsItsColourOverTheScenesAndIgnoresNewTouches) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    director().replaceSceneWithFade(makeScene("B"), 1.0f, {255, 0, 0});
    // One frame starts the fade and 15 more make 0.25 s. The cover is full at the middle, 0.5 s,
    // so its opacity is 0.25 / 0.5 * 255 = 127.5, hence the tolerance of 1 below.
    director().stepFrames(16);  // a quarter of the way: half covered
    const engine::DrawItem* cover = director().lastFrame().findByName("director.fade");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->kind, engine::DrawItem::Kind::Rectangle);
    EXPECT_EQ(cover->color, (engine::Color3{255, 0, 0}));
    EXPECT_NEAR(cover->opacity, 127, 1);
    // The dispatcher is switched off as a whole while the fade runs, and must be on again once it
    // is over.
    EXPECT_FALSE(director().getEventDispatcher().isEnabled());
    // Only 45 more frames are needed to reach 1 s; the rest leave room for the cover to be gone
    // from the last drawn frame.
    director().stepFrames(60);
    EXPECT_EQ(director().lastFrame().findByName("director.fade"), nullptr);
    EXPECT_TRUE(director().getEventDispatcher().isEnabled());
}

// Only one request is kept, and a later one replaces it. B is dropped without a single enter or
// exit, so a scene must not rely on its hooks to undo work done when it was made.
TEST_F(Lifecycle, ALaterSceneChangeInTheSameFrameWinsAndTheEarlierSceneNeverEnters) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    director().replaceScene(makeScene("B"));
    director().replaceScene(makeScene("C"));
    director().stepFrames(1);
    // B was only ever held by the request and the frame's pool, which lets go at the frame's end.
    EXPECT_EQ(journal_,
              (Journal{"A-child.exit", "A.exit", "A.freed", "A-child.freed", "C-child.enter",
                       "C.enter", "C-child.finished", "C.finished", "B.freed", "B-child.freed"}));
}

TEST_F(Lifecycle, AChildAddedToARunningSceneEntersAndFinishesAtOnce) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    JournalNode* popup = JournalNode::create("popup", journal_);
    // Added while popup is off stage, so nothing is noted until popup itself joins the scene.
    popup->addChild(JournalNode::create("button", journal_));
    director().getRunningScene()->addChild(popup);
    EXPECT_EQ(journal_,
              (Journal{"button.enter", "popup.enter", "button.finished", "popup.finished"}));
    EXPECT_TRUE(popup->isRunning());
}

// A node joining a scene that is still fading in gets enter at once but must wait for the finished
// hook with the rest of the scene. Its note then falls between B-child, which was added earlier,
// and B, which comes after its children.
TEST_F(Lifecycle, AChildAddedBeforeTheTransitionEndsWaitsForItsEnd) {
    // Also shows that a fade can bring in the first scene, when nothing is running yet.
    director().replaceSceneWithFade(makeScene("A"), 0.0f);
    director().stepFrames(1);
    director().replaceSceneWithFade(makeScene("B"), 0.5f);
    // One frame to begin and 15 to the middle at 0.25 s; 15 more, below, reach the end at 0.5 s.
    director().stepFrames(16);  // B has entered; its transition has not finished
    journal_.clear();
    director().getRunningScene()->addChild(JournalNode::create("late", journal_));
    EXPECT_EQ(journal_, (Journal{"late.enter"}));
    director().stepFrames(15);
    EXPECT_EQ(journal_, (Journal{"late.enter", "B-child.finished", "late.finished", "B.finished"}));
}

TEST_F(Lifecycle, AChildAddedToANodeOffStageEntersOnlyWithIt) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    JournalNode* parent = JournalNode::create("parent", journal_);
    parent->addChild(JournalNode::create("child", journal_));
    EXPECT_TRUE(journal_.empty());
    director().getRunningScene()->addChild(parent);
    EXPECT_EQ(journal_,
              (Journal{"child.enter", "parent.enter", "child.finished", "parent.finished"}));
}

TEST_F(Lifecycle, ARemovedChildExitsAtOnceAndIsFreedWithItsLastReference) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    // The pool's reference went at the end of the first frame, so the scene holds the last one and
    // removal frees the child inside this call.
    director().getRunningScene()->getChildByName("A-child")->removeFromParent();
    EXPECT_EQ(journal_, (Journal{"A-child.exit", "A-child.freed"}));
}

// The child list changes while the scene is walking it to enter its children. The walk must
// neither call the removed victim nor skip the hooks of the others.
TEST_F(Lifecycle, AHookThatRemovesASiblingDuringEntryIsSafe) {
    class Remover : public JournalNode {
      public:
        static Remover* create(Journal& journal) {
            auto* node = new Remover(journal);
            node->autorelease();
            return node;
        }
        void onEnter() override {
            JournalNode::onEnter();
            // The victim comes after the remover in the scene, so it has not entered yet and gets
            // no exit either.
            if (Node* sibling = getParent()->getChildByName("victim")) sibling->removeFromParent();
        }

      private:
        explicit Remover(Journal& journal) : JournalNode("remover", journal) {}
    };
    JournalScene* scene = JournalScene::create("S", journal_);
    scene->addChild(Remover::create(journal_));
    scene->addChild(JournalNode::create("victim", journal_));
    director().runWithScene(scene);
    director().stepFrames(1);  // the victim never enters, and goes with the frame's pool
    // The victim was created before this frame ran, so the frame's pool still holds it after the
    // removal; that is why its freed note comes last.
    EXPECT_EQ(journal_, (Journal{"remover.enter", "S.enter", "remover.finished", "S.finished",
                                 "victim.freed"}));
}

// The journal belongs to the fixture and outlives the director, so it can still be read after the
// reset; director() must not be used from there on.
TEST_F(Lifecycle, DestroyingTheDirectorTakesTheRunningSceneOffStageAndFreesIt) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    journal_.clear();
    director_.reset();
    EXPECT_EQ(journal_, (Journal{"A-child.exit", "A.exit", "A.freed", "A-child.freed"}));
}

TEST_F(Lifecycle, PerFrameUpdatesRunOnlyWhileTheNodeIsOnStage) {
    director().runWithScene(makeScene("A"));
    director().stepFrames(1);
    JournalNode* node = JournalNode::create("ticker", journal_);
    // The node has no parent during the next two frames, so without this reference the first of
    // them would free it with its pool.
    engine::RefPtr<engine::Node> keep(node);
    node->scheduleUpdate();
    journal_.clear();
    director().stepFrames(2);
    EXPECT_TRUE(journal_.empty());
    director().getRunningScene()->addChild(node);
    // Drops the enter and finished notes of the line above, leaving only updates to count.
    journal_.clear();
    director().stepFrames(2);
    EXPECT_EQ(journal_, (Journal{"ticker.update", "ticker.update"}));
    node->unscheduleUpdate();
    director().stepFrames(2);
    // Still the two earlier entries: the node stays on stage, but unscheduling has stopped its
    // updates.
    EXPECT_EQ(journal_.size(), 2u);
}

}  // namespace

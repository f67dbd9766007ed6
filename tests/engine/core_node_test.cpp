// The node tree: child order, names, transforms between spaces, bounding boxes, drawing order.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/draw_list.h"
#include "engine/sprite.h"

namespace {

using core_test::DirectorTest;
using engine::Node;
using engine::Vec2;

// Builds small node trees and checks what the engine works out from them: sorted children, points
// mapped between spaces, bounding boxes, and the order and opacity of a visit. The parameterized
// groups share one test body per table, and a case's name field becomes part of the test name.
// Apart from the overlay cases, the trees stay outside a running scene, and visit is called on
// them directly with a callback that records what it meets. The overlay cases run a scene, step a
// frame and read the backend's draw list instead. Pointers are turned into names so that an order
// can be compared as a list of strings.
std::vector<std::string> namesOf(const std::vector<Node*>& nodes) {
    std::vector<std::string> names;
    for (const Node* node : nodes) names.push_back(node->getName());
    return names;
}

// Gives the tests a suite name of their own while the inherited SetUp and TearDown build and
// destroy a director around each one.
class Nodes : public DirectorTest {};

// --- child order ------------------------------------------------------------------------------

struct OrderCase {
    std::string name;
    // GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
    // messages in place of the struct's raw bytes.
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::pair<std::string, int>> added;  // name and z, in the order added
    // Expected names, lowest z first.
    std::vector<std::string> sorted;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one that comes through Nodes.
class ChildOrder : public Nodes, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ChildOrder, SortsByZAndKeepsTheOrderOfAdditionForEqualZ) {
    Node* parent = Node::create();
    // The name travels with the child through addChild, so the result can be read back by name
    // without keeping the pointers.
    for (const auto& [name, z] : GetParam().added) parent->addChild(Node::create(), z, name);
    EXPECT_EQ(namesOf(parent->sortedChildren()), GetParam().sorted);
}

// In TiesAmongOthers the z values group as 0 (y, w), 1 (x1, x2, x3) and 2 (z), and inside a group
// the order of addition stands, which gives y, w, x1, x2, x3, z. The last argument turns a case
// into a test name, so case names must be unique and non-empty, without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Orders, ChildOrder,
    ::testing::Values(
        OrderCase{"AllEqual", {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}, {"a", "b", "c", "d"}},
        OrderCase{"Descending", {{"a", 3}, {"b", 2}, {"c", 1}}, {"c", "b", "a"}},
        OrderCase{"NegativeFirst",
                  {{"board", -99}, {"piece", 0}, {"bg", -100}},
                  {"bg", "board", "piece"}},
        OrderCase{"TiesAmongOthers",
                  {{"x1", 1}, {"y", 0}, {"x2", 1}, {"z", 2}, {"x3", 1}, {"w", 0}},
                  {"y", "w", "x1", "x2", "x3", "z"}}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return param.param.name; });

TEST_F(Nodes, ChangingZOrderResortsWithoutLosingTheOrderOfAddition) {
    Node* parent = Node::create();
    Node* a = Node::create();
    parent->addChild(a, 0, "a");
    parent->addChild(Node::create(), 1, "b");
    parent->addChild(Node::create(), 1, "c");
    // Now a ties with b and c. It was added first, so it must stay first; a sort that treated the
    // change as a new addition would give b, c, a.
    a->setLocalZOrder(1);
    // The parentheses around the vector keep the commas in its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(namesOf(parent->sortedChildren()), (std::vector<std::string>{"a", "b", "c"}));
    // With z 2 it is above both others and moves to the end, while b and c keep their order.
    a->setLocalZOrder(2);
    EXPECT_EQ(namesOf(parent->sortedChildren()), (std::vector<std::string>{"b", "c", "a"}));
}

// Names need not be unique: the earlier of two twins wins. The search does not descend, so a
// grandchild's name gives null just as an unknown name does.
TEST_F(Nodes, GetChildByNameFindsTheFirstDirectChildOnly) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* inner = Node::create();
    parent->addChild(first, 0, "twin");
    parent->addChild(Node::create(), 0, "twin");
    first->addChild(inner, 0, "deep");
    EXPECT_EQ(parent->getChildByName("twin"), first);
    EXPECT_EQ(parent->getChildByName("deep"), nullptr);
    EXPECT_EQ(parent->getChildByName("absent"), nullptr);
}

TEST_F(Nodes, RemoveAllChildrenEmptiesTheNode) {
    Node* parent = Node::create();
    parent->addChild(Node::create());
    parent->addChild(Node::create());
    parent->removeAllChildren();
    EXPECT_TRUE(parent->getChildren().empty());
}

// --- transforms -------------------------------------------------------------------------------

struct TransformCase {
    std::string name;
    friend void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }
    // Where the anchor point lands in the parent's space.
    Vec2 position;
    // A fraction of the size: {0, 0} is the bottom left corner and {0.5, 0.5} the centre. Scale
    // and rotation act about this point.
    Vec2 anchor;
    engine::Size size;
    Vec2 scale;
    float rotation;  // degrees, clockwise
    // Measured from the bottom left corner of the content, whatever the anchor is.
    Vec2 local;
    Vec2 world;
};

class NodeTransform : public Nodes, public ::testing::WithParamInterface<TransformCase> {};

// The node has no parent, so its parent space is world space and the node's own transform is all
// that is tested.
TEST_P(NodeTransform, MapsLocalPointsToWorldAndBack) {
    const TransformCase& c = GetParam();
    Node* node = Node::create();
    node->setPosition(c.position);
    node->setAnchorPoint(c.anchor);
    node->setContentSize(c.size);
    node->setScale(c.scale.x, c.scale.y);
    node->setRotation(c.rotation);
    const Vec2 world = node->convertToWorldSpace(c.local);
    // Compared with a tolerance because the sine and cosine of a turn such as 90 degrees are not
    // exact in floating point.
    EXPECT_NEAR(world.x, c.world.x, 1e-3f);
    EXPECT_NEAR(world.y, c.world.y, 1e-3f);
    // Starts from the table's world point, not the computed one, so that an error in one direction
    // cannot be cancelled by the same error in the other.
    const Vec2 back = node->convertToNodeSpace(c.world);
    EXPECT_NEAR(back.x, c.local.x, 1e-3f);
    EXPECT_NEAR(back.y, c.local.y, 1e-3f);
}

// A local point is taken relative to the anchor, scaled, turned, then moved to the position.
// ScaleAboutTheAnchor: {0, 0} is {-20, -10} from the anchor, scaled by {2, 3} it is {-40, -30},
// and adding {100, 100} gives {60, 70}. TurnAboutTheAnchor: {20, 10} is {10, 0} from the anchor, a
// clockwise quarter turn makes it {0, -10}, and adding {50, 50} gives {50, 40}.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransform,
    ::testing::Values(
        TransformCase{"Identity", {0, 0}, {0, 0}, {10, 10}, {1, 1}, 0, {3, 4}, {3, 4}},
        TransformCase{
            "PositionMovesTheOrigin", {100, 50}, {0, 0}, {10, 10}, {1, 1}, 0, {3, 4}, {103, 54}},
        TransformCase{"AnchorLandsOnThePosition",
                      {100, 100},
                      {0.5f, 0.5f},
                      {40, 20},
                      {1, 1},
                      0,
                      {20, 10},
                      {100, 100}},
        TransformCase{"AnchorCornerOfACentredNode",
                      {100, 100},
                      {0.5f, 0.5f},
                      {40, 20},
                      {1, 1},
                      0,
                      {0, 0},
                      {80, 90}},
        TransformCase{
            "ScaleAboutTheAnchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, {2, 3}, 0, {0, 0}, {60, 70}},
        TransformCase{
            "QuarterTurnClockwise", {0, 0}, {0, 0}, {10, 10}, {1, 1}, 90, {1, 0}, {0, -1}},
        TransformCase{
            "QuarterTurnCounterClockwise", {0, 0}, {0, 0}, {10, 10}, {1, 1}, -90, {1, 0}, {0, 1}},
        TransformCase{
            "TurnAboutTheAnchor", {50, 50}, {0.5f, 0.5f}, {20, 20}, {1, 1}, 90, {20, 10}, {50, 40}},
        TransformCase{
            "HalfTurnWithScale", {10, 10}, {0, 0}, {10, 10}, {2, 2}, 180, {1, 1}, {8, 8}}),
    [](const ::testing::TestParamInfo<TransformCase>& param) { return param.param.name; });

TEST_F(Nodes, WorldSpaceGoesThroughEveryAncestor) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(100, 0);
    middle->setScale(2.0f);
    middle->setRotation(90);
    leaf->setPosition(10, 0);
    // The leaf's origin is {10, 0} in middle, {20, 0} after the doubling, {0, -20} after the
    // clockwise quarter turn, and {100, -20} once root's position is added.
    const Vec2 world = leaf->convertToWorldSpace({0, 0});
    EXPECT_NEAR(world.x, 100.0f, 1e-3f);
    EXPECT_NEAR(world.y, -20.0f, 1e-3f);
    const Vec2 local = leaf->convertToNodeSpace({100, -20});
    EXPECT_NEAR(local.x, 0.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
}

TEST_F(Nodes, ANodeScaledToNothingHasNoLocalPointForAWorldPoint) {
    Node* node = Node::create();
    node->setContentSize({100, 100});
    // A zero scale on one axis flattens the node to a line, so its transform has no inverse.
    node->setScale(0.0f, 1.0f);
    const Vec2 local = node->convertToNodeSpace({0, 0});
    // The exact point returned is left open. What counts is that it lies outside the content, so a
    // containment check on a flattened node fails even at the node's own position.
    EXPECT_FALSE((engine::Rect{{0, 0}, {100, 100}}.contains(local)));
}

struct BoxCase {
    std::string name;
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
    Vec2 position;
    Vec2 anchor;
    engine::Size size;
    Vec2 scale;
    // Origin first, then size, both in the parent's space.
    engine::Rect box;
};

class BoundingBox : public Nodes, public ::testing::WithParamInterface<BoxCase> {};

// Rotation is left at its default here, so these cases fix the box for position, anchor and scale
// alone.
TEST_P(BoundingBox, IsTheScaledContentRectangleInTheParentsSpace) {
    Node* node = Node::create();
    node->setPosition(GetParam().position);
    node->setAnchorPoint(GetParam().anchor);
    node->setContentSize(GetParam().size);
    node->setScale(GetParam().scale.x, GetParam().scale.y);
    EXPECT_EQ(node->getBoundingBox(), GetParam().box);
}

// Scaled: 40 by 20 times {2, 0.5} is 80 by 10, and half of that taken from {100, 100} puts the
// corner at {60, 95}. MirroredStaysPositive: a scale of -1 makes x run from 0 down to -10, so the
// origin moves to -10 and the width stays 10.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoundingBox,
    ::testing::Values(
        BoxCase{"BottomLeftAnchor", {10, 20}, {0, 0}, {30, 40}, {1, 1}, {{10, 20}, {30, 40}}},
        BoxCase{"CentredAnchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, {1, 1}, {{80, 90}, {40, 20}}},
        BoxCase{"Scaled", {100, 100}, {0.5f, 0.5f}, {40, 20}, {2, 0.5f}, {{60, 95}, {80, 10}}},
        BoxCase{"MirroredStaysPositive", {0, 0}, {0, 0}, {10, 10}, {-1, 1}, {{-10, 0}, {10, 10}}}),
    [](const ::testing::TestParamInfo<BoxCase>& param) { return param.param.name; });

// --- drawing order and opacity ----------------------------------------------------------------

TEST_F(Nodes, VisitWalksChildrenBelowZeroThenTheNodeThenTheRestSkippingHiddenSubtrees) {
    Node* root = Node::create();
    root->setName("root");
    Node* hidden = Node::create();
    hidden->addChild(Node::create(), 0, "under-hidden");
    // Front is added before back, so the expected order can come from z and not from the order of
    // addition.
    root->addChild(Node::create(), 1, "front");
    root->addChild(Node::create(), -1, "back");
    root->addChild(hidden, 0, "hidden");
    hidden->setVisible(false);
    std::vector<std::string> seen;
    // The walk starts from an identity transform and full opacity, as if root had an opaque
    // parent.
    root->visit(engine::Transform{}, 255,
                [&](const Node& node, const engine::Transform&, std::uint8_t) {
                    seen.push_back(node.getName());
                });
    // Back has a z below zero and comes before its parent. Hidden has z 0 and would follow root,
    // but it is skipped together with its child.
    EXPECT_EQ(seen, (std::vector<std::string>{"back", "root", "front"}));
}

TEST_F(Nodes, OpacityMultipliesDownTheTree) {
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    root->setOpacity(128);
    child->setOpacity(128);
    // Held as int, since GoogleTest would print std::uint8_t values as characters.
    std::vector<int> opacities;
    root->visit(engine::Transform{}, 255,
                [&](const Node&, const engine::Transform&, std::uint8_t opacity) {
                    opacities.push_back(opacity);
                });
    // 128 * 128 / 255 is 64.25, which is drawn as 64.
    EXPECT_EQ(opacities, (std::vector<int>{128, 64}));
}

TEST_F(Nodes, ANodeWithCascadeOffGivesItsChildrenItsParentsOpacity) {
    Node* root = Node::create();
    Node* middle = Node::create();
    root->addChild(middle);
    middle->addChild(Node::create(), -1, "back");
    middle->addChild(Node::create(), 1, "front");
    root->setOpacity(128);
    // Low enough to tell the two outcomes apart: middle itself is drawn at 51 * 128 / 255 = 25.6,
    // rounded to 26, while its children must get root's 128.
    middle->setOpacity(51);
    EXPECT_TRUE(middle->isCascadeOpacityEnabled());
    middle->setCascadeOpacityEnabled(false);
    std::vector<int> opacities;
    root->visit(engine::Transform{}, 255,
                [&](const Node&, const engine::Transform&, std::uint8_t opacity) {
                    opacities.push_back(opacity);
                });
    // root, back, middle, front
    EXPECT_EQ(opacities, (std::vector<int>{128, 128, 26, 128}));
}

// A dimming overlay (a colour layer) with a card on it, under a holder that may itself be faded.
struct OverlayCase {
    std::string name;
    friend void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }
    std::uint8_t holder;
    std::optional<bool> overlayCascade;  // unset: the colour layer's default
    // The alpha of the card's colour, which acts as its opacity.
    std::uint8_t card;
    int drawnOverlay;
    int drawnCard;
    int drawnCardLabel;  // a child of the card, which cascades as nodes do by default
};

class OverlayOpacity : public Nodes, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayOpacity, TheDrawListShowsTheOverlaysOpacityOnItsOwnRectangleOnly) {
    const OverlayCase& c = GetParam();
    // The scene has already entered when this returns, so the nodes below join a running scene.
    engine::Scene* scene = runScene();
    Node* holder = Node::create();
    holder->setOpacity(c.holder);
    scene->addChild(holder);
    engine::ColorLayer* overlay = engine::ColorLayer::create({0, 0, 0, 180});
    // Applied only when the case sets it, so the other cases test the layer's own default.
    if (c.overlayCascade) overlay->setCascadeOpacityEnabled(*c.overlayCascade);
    holder->addChild(overlay, 0, "overlay");
    engine::ColorLayer* card = engine::ColorLayer::create({255, 255, 255, c.card}, 300, 200);
    overlay->addChild(card, 0, "card");
    // The card is a colour layer too and would keep its opacity to itself, so cascading is
    // switched on for the label to follow it.
    card->setCascadeOpacityEnabled(true);
    card->addChild(engine::ColorLayer::create({0, 0, 255, 255}, 100, 20), 0, "label");
    // The draw list belongs to a frame, so one must be drawn after the nodes are added before they
    // can be found in it.
    director().stepFrames(1);
    const engine::DrawList& frame = backend().lastFrame();
    // ASSERT ends the test here if an entry is absent; the lines below dereference these pointers.
    ASSERT_NE(frame.findByName("overlay"), nullptr);
    ASSERT_NE(frame.findByName("card"), nullptr);
    ASSERT_NE(frame.findByName("label"), nullptr);
    EXPECT_EQ(frame.findByName("overlay")->opacity, c.drawnOverlay);
    EXPECT_EQ(frame.findByName("card")->opacity, c.drawnCard);
    EXPECT_EQ(frame.findByName("label")->opacity, c.drawnCardLabel);
}

// AFadedHolder: the overlay is drawn at 180 * 128 / 255 = 90.35, so 90, and the card skips the
// overlay's 180 and takes the holder's 128. With cascade switched on, the card is 255 * 180 / 255
// = 180 and hands that on to its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayOpacity,
    ::testing::Values(
        OverlayCase{"CardStaysOpaque", 255, std::nullopt, 255, 180, 255, 255},
        OverlayCase{"AFadedHolderStillFadesEverything", 128, std::nullopt, 255, 90, 128, 128},
        OverlayCase{"TheCardsOwnOpacityStillCounts", 255, std::nullopt, 128, 180, 128, 128},
        OverlayCase{"CascadeSwitchedOnDimsTheCard", 255, true, 255, 180, 180, 180}),
    [](const ::testing::TestParamInfo<OverlayCase>& param) { return param.param.name; });

// Fixes the defaults that the overlay cases rely on when they leave the cascade unset.
TEST_F(Nodes, OnlyColourLayersKeepTheirOpacityToThemselvesByDefault) {
    EXPECT_TRUE(Node::create()->isCascadeOpacityEnabled());
    EXPECT_TRUE(engine::Scene::create()->isCascadeOpacityEnabled());
    EXPECT_FALSE(engine::ColorLayer::create({0, 0, 0, 180})->isCascadeOpacityEnabled());
}

// Different scales on the two axes show that neither is mixed with the other or with the turn when
// they are read back out of the combined matrix.
TEST_F(Nodes, TransformDecompositionGivesScaleAndClockwiseRotation) {
    Node* node = Node::create();
    node->setScale(2.0f, 3.0f);
    node->setRotation(30.0f);
    const engine::Transform t = node->nodeToParentTransform();
    EXPECT_NEAR(t.scaleX(), 2.0f, 1e-4f);
    EXPECT_NEAR(t.scaleY(), 3.0f, 1e-4f);
    EXPECT_NEAR(t.rotationDegrees(), 30.0f, 1e-4f);
}

}  // namespace

/*
 * Keeps a tree of retained nodes and works out their geometry, lifecycle hooks and drawing order.
 * A parent holds one reference on each child, and the child points back without one. Setters that
 * really change a value go through markChanged, which advances one counter shared by all nodes,
 * but only for a node that is running and shown. Lifecycle walks iterate over a retained
 * ChildSnapshot and check the parent link again before each call, because a hook may alter the
 * tree. Actions and per-frame updates are handed to the director when one exists.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/events.h"
#include "engine/log.h"
#include "node_snapshot.h"

namespace engine {
namespace {

// Ties of equal z keep the order in which children were added, across every parent.
std::uint64_t nextArrival = 0;

// Asks exists() first, so that callers such as the destructor can skip the director's part when
// there is none.
Director* directorOrNull() {
    return Director::exists() ? Director::getInstance() : nullptr;
}

}  // namespace

std::uint64_t Node::changes_ = 0;

Node::Node() = default;

Node* Node::create() {
    return engine::create<Node>();
}

Node::~Node() {
    // A child that someone else still retains outlives this node, so its parent link is cleared
    // before the reference is dropped.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    // A destroyed node takes its actions, updates and listeners with it.
    if (Director* director = directorOrNull()) {
        director->getActionManager().removeAllActionsFromTarget(this);
        director->getEventDispatcher().removeListenersForNode(this);
        if (updateScheduled_) director->unscheduleUpdate(this);
    }
}

bool Node::init() {
    return true;
}

// --- tree -------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // The null test only keeps the default from being read through a null pointer; the
    // three-argument overload reports the error.
    addChild(child, child != nullptr ? child->localZ_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child != nullptr ? child->name_ : std::string());
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr) {
        logError("Node", "addChild: the child is null");
        return;
    }
    // A node that already has a parent, even this one, must be detached first, so it never sits in
    // two lists or twice in one.
    if (child == this || child->parent_ != nullptr) {
        logError("Node", "addChild: '" + child->name_ + "' already has a parent");
        return;
    }
    // Since a child with a parent was refused above, only the root of this node's own tree can
    // match here. Adding it would close a loop that upward walks such as isShown never leave.
    for (const Node* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
        if (ancestor == child) {
            logError("Node", "addChild: '" + child->name_ + "' is an ancestor of its new parent");
            return;
        }
    }
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZOrder;
    child->name_ = name;
    // Each adding takes a new number, so a node removed and added again sorts after its siblings
    // of equal z.
    child->orderOfArrival_ = nextArrival++;
    children_.push_back(child);
    // Under a parent that is not running the child just waits; the parent's own onEnter reaches it
    // later.
    if (running_) {
        // Held across the hooks: a hook that removes the child must not free it under our feet.
        RefPtr<Node> keep(child);
        child->onEnter();
        // The child catches up on the second hook only if this node has already had it. Otherwise
        // this node's onEnterTransitionFinished passes it on.
        if (transitionFinished_ && child->parent_ == this && child->running_) {
            child->onEnterTransitionFinished();
        }
        // Counted after onEnter, because markChanged ignores a node that is not running yet.
        if (child->parent_ == this) child->markChanged();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) return;
    const auto it = std::find(children_.begin(), children_.end(), child);
    detachChild(child, static_cast<std::size_t>(it - children_.begin()), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_ != nullptr) parent_->removeChild(this, cleanup);
}

// Rereads the list on each turn, since hooks run by detachChild may add or remove children.
// Children leave from the last to the first.
void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

void Node::detachChild(Node* child, std::size_t /*index*/, bool cleanup) {
    // The release below drops the parent's reference; this one keeps the child alive through the
    // hooks and until the function ends.
    RefPtr<Node> keep(child);
    // Has to come before onExit, which clears running_ and would make this call count nothing.
    child->markChanged();
    if (child->running_) child->onExit();
    // Without cleanup nothing here takes the child's actions and scheduled update from the
    // director, so it can be added again with them.
    if (cleanup) child->cleanup();
    // The hooks may have changed the list (or already removed the child), so look it up again.
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
}

// Looks at direct children only. Names need not be unique: the child added first wins.
Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

// --- properties -------------------------------------------------------------------------------

void Node::setName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    markChanged();  // drawn items carry their node's name
}

void Node::setPosition(Vec2 position) {
    if (position == position_) return;
    position_ = position;
    markChanged();
}

void Node::setAnchorPoint(Vec2 anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    markChanged();
}

// Nothing is sorted here; sortedChildren reads the new z the next time it is called.
void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    markChanged();
}

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    markChanged();
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    markChanged();
}

void Node::setVisible(bool visible) {
    if (visible == visible_) return;
    // Counted while the node is shown: before it hides, after it shows.
    if (!visible) markChanged();
    visible_ = visible;
    if (visible) markChanged();
}

void Node::setOpacity(std::uint8_t opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    markChanged();
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (enabled == cascadeOpacity_) return;
    cascadeOpacity_ = enabled;
    markChanged();
}

void Node::setColor(Color3 color) {
    if (color == color_) return;
    color_ = color;
    markChanged();
}

void Node::setContentSize(Size size) {
    // An explicit size also replaces a pending measurement when it equals the stored one, so the
    // flag drops before the comparison.
    contentSizeStale_ = false;
    if (size == contentSize_) return;
    contentSize_ = size;
    markChanged();
}

// Fills in the stored size from a const call. When nothing can be measured, the old size and the
// stale flag stay, so a later call tries again.
void Node::settleContentSize() const {
    if (const std::optional<Size> measured = measureContentSize()) {
        contentSize_ = *measured;
        contentSizeStale_ = false;
    }
}

// --- change tracking --------------------------------------------------------------------------

bool Node::isShown() const {
    for (const Node* node = this; node != nullptr; node = node->parent_) {
        if (!node->visible_) return false;
    }
    return true;
}

// A hidden ancestor suppresses the count too, because visit skips its whole subtree.
void Node::markChanged() const {
    if (running_ && isShown()) ++changes_;
}

// Sorts a copy, so children_ keeps the order of adding. Children added with z 1, 0, 1 come out as
// the second, the first, the third.
std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> sorted = children_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    return sorted;
}

// --- geometry ---------------------------------------------------------------------------------

Transform Node::nodeToParentTransform() const {
    // Positive degrees turn clockwise with y pointing up: at 90 and scale 1, b is -1, so the local
    // x axis points down in the parent.
    const float radians = rotation_ * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    Transform t;
    t.a = cosine * scaleX_;
    t.b = -sine * scaleX_;
    t.c = sine * scaleY_;
    t.d = cosine * scaleY_;
    const Size size = getContentSize();
    const Vec2 anchorPoint{anchor_.x * size.width, anchor_.y * size.height};
    // The offset makes the anchor point land on position_. With size 100 by 50, anchor (0.5, 0.5),
    // scale 2, no rotation and position (200, 100), tx is 200 - 2 * 50 = 100 and ty is 100 - 2 *
    // 25 = 50.
    t.tx = position_.x - (t.a * anchorPoint.x + t.c * anchorPoint.y);
    t.ty = position_.y - (t.b * anchorPoint.x + t.d * anchorPoint.y);
    return t;
}

Transform Node::nodeToWorldTransform() const {
    Transform world = nodeToParentTransform();
    // Applied from the inside out: the node's own transform first, then each ancestor's up to the
    // root.
    for (const Node* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
        world = world.then(ancestor->nodeToParentTransform());
    }
    return world;
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    return nodeToWorldTransform().inverse().apply(world);
}

// The box is in the parent's space and follows position, anchor and scale; rotation does not enter
// into it.
Rect Node::getBoundingBox() const {
    const Size size = getContentSize();
    const float width = size.width * scaleX_;
    const float height = size.height * scaleY_;
    // With width 100, scale -1, anchor 0 and position 50, the edges are 50 and -50, so the origin
    // becomes -50 and the width 100.
    const float x0 = position_.x - anchor_.x * width;
    const float y0 = position_.y - anchor_.y * height;
    // A negative scale flips the box; keep the origin at its bottom-left corner.
    return {{std::min(x0, x0 + width), std::min(y0, y0 + height)},
            {std::abs(width), std::abs(height)}};
}

// --- lifecycle --------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk, so that a child added by a hook enters through addChild. The running_
    // test below then skips a child that was removed and added again meanwhile.
    running_ = true;
    transitionFinished_ = false;
    const ChildSnapshot children(*this);
    for (Node* child : children) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onEnterTransitionFinished() {
    transitionFinished_ = true;
    const ChildSnapshot children(*this);
    for (Node* child : children) {
        if (child->parent_ == this && child->running_) child->onEnterTransitionFinished();
    }
}

// Children leave before their parent, the reverse of onEnter, so this node still counts as running
// during their hooks.
void Node::onExit() {
    const ChildSnapshot children(*this);
    for (Node* child : children) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
    running_ = false;
    transitionFinished_ = false;
}

// Does not depend on running_: it reaches the whole subtree, whether or not the nodes have
// entered.
void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    const ChildSnapshot children(*this);
    for (Node* child : children) {
        if (child->parent_ == this) child->cleanup();
    }
}

// --- per-frame update -------------------------------------------------------------------------

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    Director* director = directorOrNull();
    if (director == nullptr) {
        logError("Node", "scheduleUpdate: no director exists");
        return;
    }
    // Set only when a director exists, so a call that failed can be repeated later.
    updateScheduled_ = true;
    director->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    // Cleared even if the director is already gone, so the destructor does not try again.
    updateScheduled_ = false;
    if (Director* director = directorOrNull()) director->unscheduleUpdate(this);
}

void Node::update(float /*deltaSeconds*/) {}

// --- actions ----------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        logError("Node", "runAction: the action is null");
        return nullptr;
    }
    Director* director = directorOrNull();
    if (director == nullptr) {
        logError("Node", "runAction: no director exists");
        // The action comes back without having been started; null is returned only for a null
        // action.
        return action;
    }
    director->getActionManager().addAction(action, this);
    return action;
}

void Node::stopAction(Action* action) {
    // Looked up by address only: the caller may hold a pointer to an action that has finished.
    if (action == nullptr) return;
    if (Director* director = directorOrNull())
        director->getActionManager().removeActionFromTarget(action, this);
}

void Node::stopAllActions() {
    if (Director* director = directorOrNull()) {
        director->getActionManager().removeAllActionsFromTarget(this);
    }
}

std::size_t Node::getNumberOfRunningActions() const {
    Director* director = directorOrNull();
    return director != nullptr ? director->getActionManager().numberOfRunningActionsInTarget(this)
                               : 0;
}

// --- drawing ----------------------------------------------------------------------------------

void Node::draw(DrawList& /*list*/, const Transform& /*world*/, std::uint8_t /*opacity*/) const {}

void Node::visit(
    const Transform& parentWorld, std::uint8_t parentOpacity,
    const std::function<void(const Node&, const Transform&, std::uint8_t)>& visitor) const {
    if (!visible_) return;
    const Transform world = nodeToParentTransform().then(parentWorld);
    // Adding 127 rounds to the nearest value: 100 and 101 give 10227 / 255 = 40, where plain
    // division would give 39. An opacity of 255 leaves the other factor unchanged.
    const auto opacity = static_cast<std::uint8_t>((parentOpacity * opacity_ + 127) / 255);
    // With cascading off, children get the opacity this node was given, without its own share.
    const std::uint8_t childOpacity = cascadeOpacity_ ? opacity : parentOpacity;
    const std::vector<Node*> children = sortedChildren();
    auto child = children.begin();
    // Children of negative z are visited before the node and the others after it. With z -1, 0 and
    // 2 the order is -1, the node, 0, 2.
    for (; child != children.end() && (*child)->localZ_ < 0; ++child) {
        (*child)->visit(world, childOpacity, visitor);
    }
    visitor(*this, world, opacity);
    for (; child != children.end(); ++child) (*child)->visit(world, childOpacity, visitor);
}

}  // namespace engine

#pragma once
// The node tree: every visible thing is a node; a node owns (retains) its children.
//
// Lifecycle, in this order for a node and its subtree:
//   onEnter()                    the node joins the running scene; base runs children after the
//   node itself onEnterTransitionFinished()  the scene's entry transition (if any) has ended
//   onExit()                     the node leaves the running scene; base runs children first
// A subclass that overrides a hook calls the base version first (onExit: last is also fine).
// Adding a child to a running node makes the child enter at once (onEnter, then
// onEnterTransitionFinished when the parent's has already run); removing it makes it exit at once.
// Hooks run over a retained snapshot of the children, so a hook may add or remove nodes.
// Per-frame updates, actions and listeners of a node only run while it is on the running scene.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/create.h"
#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Action;
class DrawList;
struct Transform;

class Node : public Ref {
  public:
    static Node* create();
    ~Node() override;

    // Second construction step of `create()`; a subclass that overrides it calls the base first.
    virtual bool init();

    // --- tree ---------------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // With cleanup the child's actions and updates stop for good (the usual case).
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    // First direct child with exactly this name, or null.
    [[nodiscard]] Node* getChildByName(const std::string& name) const;
    [[nodiscard]] const std::vector<Node*>& getChildren() const { return children_; }
    [[nodiscard]] Node* getParent() const { return parent_; }

    // --- properties ---------------------------------------------------------------------------
    void setName(const std::string& name);
    [[nodiscard]] const std::string& getName() const { return name_; }
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    [[nodiscard]] Vec2 getPosition() const { return position_; }
    void setAnchorPoint(Vec2 anchor);
    [[nodiscard]] Vec2 getAnchorPoint() const { return anchor_; }
    void setLocalZOrder(int z);
    [[nodiscard]] int getLocalZOrder() const { return localZ_; }
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    [[nodiscard]] float getScale() const { return scaleX_; }
    [[nodiscard]] float getScaleX() const { return scaleX_; }
    [[nodiscard]] float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    [[nodiscard]] float getRotation() const { return rotation_; }
    void setVisible(bool visible);
    [[nodiscard]] bool isVisible() const { return visible_; }
    // 0 (transparent) to 255 (opaque). A node is drawn at its opacity times its parent's effective
    // opacity.
    virtual void setOpacity(std::uint8_t opacity);
    [[nodiscard]] std::uint8_t getOpacity() const { return opacity_; }
    // On (the default), the node's opacity also multiplies down to its children; off, it applies to
    // the node alone and its children get the parent's effective opacity, as if the node were fully
    // opaque (a dimming overlay with an opaque card on it).
    void setCascadeOpacityEnabled(bool enabled);
    [[nodiscard]] bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(Color3 color);
    [[nodiscard]] Color3 getColor() const { return color_; }
    virtual void setContentSize(Size size);
    [[nodiscard]] Size getContentSize() const {
        if (contentSizeStale_) settleContentSize();
        return contentSize_;
    }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int getTag() const { return tag_; }

    // The content rectangle in the parent's space (ignores rotation).
    [[nodiscard]] Rect getBoundingBox() const;
    // Local (content) space <-> world (design) space, through every ancestor's transform.
    [[nodiscard]] Vec2 convertToWorldSpace(Vec2 local) const;
    [[nodiscard]] Vec2 convertToNodeSpace(Vec2 world) const;
    [[nodiscard]] Transform nodeToWorldTransform() const;
    // Content space -> parent space: the anchor point lands on `position`, scaled, then turned
    // clockwise.
    [[nodiscard]] Transform nodeToParentTransform() const;

    // --- lifecycle ----------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExit();
    // Stops this node's actions and updates, and those of its subtree. Called on removal with
    // cleanup.
    virtual void cleanup();
    // True while the node is on the running scene.
    [[nodiscard]] bool isRunning() const { return running_; }

    // --- per-frame update ---------------------------------------------------------------------
    // After scheduleUpdate(), update(seconds since last frame) runs once a frame while the node is
    // running.
    void scheduleUpdate();
    void unscheduleUpdate();
    [[nodiscard]] bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float deltaSeconds);

    // --- actions ------------------------------------------------------------------------------
    // Starts the action on this node and returns it. The node's action manager keeps it until it is
    // done.
    Action* runAction(Action* action);
    // Stops one action of this node. An action that has already finished, or runs on another node,
    // is left alone; the pointer is not dereferenced, so a kept pointer to a finished (and
    // released) action is safe here.
    void stopAction(Action* action);
    void stopAllActions();
    [[nodiscard]] std::size_t getNumberOfRunningActions() const;

    // --- drawing ------------------------------------------------------------------------------
    // Appends what this node itself shows (not its children) to the list; `world` is its world
    // transform and `opacity` its effective opacity. The base node shows nothing.
    virtual void draw(DrawList& list, const Transform& world, std::uint8_t opacity) const;

    // Walks the visible subtree in drawing order (children with z < 0, the node, the rest), calling
    // `visitor` with each node, its world transform and effective opacity (see
    // setCascadeOpacityEnabled for what the children get).
    void visit(
        const Transform& parentWorld, std::uint8_t parentOpacity,
        const std::function<void(const Node&, const Transform&, std::uint8_t)>& visitor) const;
    // Children sorted by local z-order, ties in the order they were added.
    [[nodiscard]] std::vector<Node*> sortedChildren() const;

    // --- change tracking ------------------------------------------------------------------------
    // Counts the changes to what the running scene shows: a property of a node on it (while the
    // node and its ancestors are visible), a child added or removed there, or a subclass's own
    // look (see markChanged). The director draws a frame only when this has moved, or when input,
    // a scene change or the platform calls for it.
    [[nodiscard]] static std::uint64_t changeCount() { return changes_; }

  protected:
    Node();
    friend struct engine::Creator;

    // Counts a change to what this node shows when it is on the running scene and shown. A
    // subclass whose draw() shows state of its own calls it whenever that state changes.
    void markChanged() const;

    // For a node whose size takes work to find (a text, measured by the backend): the size is
    // found by measureContentSize() when it is next read, so a node set up in several steps is
    // measured once, with what it ends up showing. setContentSize() overrides it until the next
    // call.
    void invalidateContentSize() { contentSizeStale_ = true; }
    // The size now, or nothing when it cannot be found yet (it is asked again on the next read).
    [[nodiscard]] virtual std::optional<Size> measureContentSize() const { return contentSize_; }

  private:
    void settleContentSize() const;
    void detachChild(Node* child, std::size_t index, bool cleanup);
    // True while this node and every ancestor are visible.
    [[nodiscard]] bool isShown() const;

    static std::uint64_t changes_;

    std::string name_;
    Vec2 position_;
    Vec2 anchor_{0.0f, 0.0f};
    mutable Size contentSize_;
    mutable bool contentSizeStale_ = false;  // see invalidateContentSize()
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    std::uint8_t opacity_ = 255;
    Color3 color_;
    int localZ_ = 0;
    std::uint64_t orderOfArrival_ = 0;
    int tag_ = -1;
    bool visible_ = true;
    bool cascadeOpacity_ = true;
    bool running_ = false;
    bool transitionFinished_ = false;  // onEnterTransitionFinished ran since the last onEnter
    bool updateScheduled_ = false;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
};

// A 2D affine transform: world = [a c tx; b d ty] * local.
struct Transform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    [[nodiscard]] Vec2 apply(Vec2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    [[nodiscard]] Transform then(const Transform& parent) const;  // parent * this
    [[nodiscard]] Transform inverse() const;
    // Decomposition for drawing: uniform-axis scales and the clockwise rotation in degrees.
    [[nodiscard]] float scaleX() const;
    [[nodiscard]] float scaleY() const;
    [[nodiscard]] float rotationDegrees() const;
};

}  // namespace engine

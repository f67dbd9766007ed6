/*
 * Copies a node's drawing values into a flat item and lets items be found or labelled by node
 * name.
 */
#include "engine/draw_list.h"

namespace engine {

// With duplicate names the first item wins; the pointer refers into `items_`, so changing the list
// can invalidate it.
const DrawItem* DrawList::findByName(const std::string& nodeName) const {
    for (const DrawItem& item : items_) {
        if (item.nodeName == nodeName) return &item;
    }
    return nullptr;
}

void DrawList::nameItemsFrom(std::size_t first, const Node& node) {
    for (std::size_t i = first; i < items_.size(); ++i) {
        if (items_[i].node == nullptr) items_[i].node = &node;
        items_[i].nodeName = node.getName();
    }
}

DrawItem DrawItem::forNode(const Node& node, const Transform& world, std::uint8_t opacity) {
    DrawItem item;
    item.node = &node;
    item.nodeName = node.getName();
    item.size = node.getContentSize();
    item.anchor = node.getAnchorPoint();
    item.world = world;
    // An anchor of (0.5, 0.5) on a 100 by 40 node maps the local point (50, 20) through `world`.
    item.position =
        world.apply({item.anchor.x * item.size.width, item.anchor.y * item.size.height});
    item.scaleX = world.scaleX();
    item.scaleY = world.scaleY();
    item.rotation = world.rotationDegrees();
    item.opacity = opacity;
    item.color = node.getColor();
    return item;
}

}  // namespace engine

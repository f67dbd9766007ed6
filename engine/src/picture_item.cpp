/*
 * Builds the draw item for a sprite frame: DrawItem::forNode supplies the base, and the frame,
 * which must have a texture, supplies the picture fields.
 */
#include "picture_item.h"

namespace engine::detail {

DrawItem pictureItem(const Node& node, const SpriteFrame& frame, const Transform& world,
                     std::uint8_t opacity) {
    DrawItem item = DrawItem::forNode(node, world, opacity);
    item.kind = DrawItem::Kind::Picture;
    item.picture = frame.texture()->path();
    item.frame = frame.name();
    item.source = frame.rect();
    return item;
}

}  // namespace engine::detail

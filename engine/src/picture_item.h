#pragma once
// The draw item of a node that shows a sprite frame (sprites and buttons share it).
#include <cstdint>

#include "engine/draw_list.h"
#include "engine/sprite.h"

namespace engine::detail {

DrawItem pictureItem(const Node& node, const SpriteFrame& frame, const Transform& world,
                     std::uint8_t opacity);

}  // namespace engine::detail

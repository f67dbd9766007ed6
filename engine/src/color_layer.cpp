// A filled rectangle, anchored bottom-left; its colour is the node colour, its alpha the opacity.
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/sprite.h"

namespace engine {

// Draws a solid rectangle the size of the node, reusing the common draw item and changing only its
// kind.
ColorLayer::ColorLayer() {
    // The fill's alpha is stored as the node's opacity; without this it would fade the children
    // too.
    setCascadeOpacityEnabled(false);
}

ColorLayer* ColorLayer::create(Color4 color) {
    // With no director there is no visible size to ask for, so 480 by 800 is used.
    const Size area =
        Director::exists() ? Director::getInstance()->getVisibleSize() : Size{480.0f, 800.0f};
    return create(color, area.width, area.height);
}

ColorLayer* ColorLayer::create(Color4 color, float width, float height) {
    ColorLayer* layer = engine::create<ColorLayer>();
    if (layer == nullptr) return nullptr;
    layer->setColor({color.r, color.g, color.b});
    layer->setOpacity(color.a);
    layer->setContentSize({width, height});
    return layer;
}

void ColorLayer::draw(DrawList& list, const Transform& world, std::uint8_t opacity) const {
    DrawItem item = DrawItem::forNode(*this, world, opacity);
    item.kind = DrawItem::Kind::Rectangle;
    list.add(std::move(item));
}

}  // namespace engine

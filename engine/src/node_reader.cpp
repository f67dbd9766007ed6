// The default node reader: makes a node of the record's type and applies what the record says. The
// record has been checked against the format already, so fields have the right shapes here.
#include <cmath>

#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "layout_build.h"

namespace engine {

namespace {

using nlohmann::json;

Vec2 pairOf(const json& value) {
    return {value[0].get<float>(), value[1].get<float>()};
}

Color3 color3Of(const json& value) {
    return {value[0].get<std::uint8_t>(), value[1].get<std::uint8_t>(),
            value[2].get<std::uint8_t>()};
}

// `image` wins over `frame` and becomes a frame that covers the whole texture. If the image cannot
// be loaded, `frame` is not tried and the sprite stays as it was.
void applySprite(Sprite& sprite, const LayoutRecord& record) {
    if (const std::string image = record.string("image"); !image.empty()) {
        if (Texture* texture = Director::getInstance()->getTextureCache().addImage(image)) {
            sprite.setSpriteFrame(SpriteFrame::createWithTexture(
                texture, {0, 0, texture->pixelWidth(), texture->pixelHeight()}));
        }
    } else if (const std::string frame = record.string("frame"); !frame.empty()) {
        sprite.setSpriteFrame(frame);
    }
}

// Font size and string are set on every call, so a record without `fontSize` puts the text back to
// 24. Font name and colour are touched only when the record has them. `textColor` needs four
// numbers, the colours elsewhere in these records three.
void applyText(Text& text, const LayoutRecord& record) {
    const json& fields = *record.data().json;
    text.setFontSize(static_cast<float>(record.number("fontSize", 24.0)));
    if (record.has("font")) text.setFontName(record.string("font"));
    text.setString(record.string("text"));
    if (const auto color = fields.find("textColor"); color != fields.end()) {
        text.setTextColor({(*color)[0].get<std::uint8_t>(), (*color)[1].get<std::uint8_t>(),
                           (*color)[2].get<std::uint8_t>(), (*color)[3].get<std::uint8_t>()});
    }
}

void applyButton(Button& button, const LayoutRecord& record) {
    const json& fields = *record.data().json;
    // One source holds for all three pictures, and any value other than "frame" means files.
    const auto source = record.string("textureSource", "file") == "frame"
                            ? Button::TextureSource::Frame
                            : Button::TextureSource::File;
    // `pressed` and `disabled` count only together with `normal`; without it no texture is loaded.
    if (const std::string normal = record.string("normal"); !normal.empty()) {
        button.loadTextures(normal, record.string("pressed"), record.string("disabled"), source);
    }
    if (record.has("titleFont")) button.setTitleFontName(record.string("titleFont"));
    if (record.has("titleSize"))
        button.setTitleFontSize(static_cast<float>(record.number("titleSize")));
    if (const auto color = fields.find("titleColor"); color != fields.end())
        button.setTitleColor(color3Of(*color));
    if (record.has("title")) button.setTitleText(record.string("title"));
    // These two are set even when the record is silent, so both go back to true.
    button.setPressedActionEnabled(record.boolean("pressZoom", true));
    button.setEnabled(record.boolean("enabled", true));
}

// Pictures and texts take their own size; `size` sets it for the rest (and for a sprite or button
// that has no picture).
bool takesOwnSize(Node* node) {
    if (dynamic_cast<Text*>(node) != nullptr) return true;
    if (auto* sprite = dynamic_cast<Sprite*>(node)) return sprite->getSpriteFrame() != nullptr;
    // A button is judged by the size it has by now, so its textures and title must be applied
    // before this is asked. One side above zero is enough for `size` to be ignored.
    if (dynamic_cast<Button*>(node) != nullptr) {
        return node->getContentSize().width > 0.0f || node->getContentSize().height > 0.0f;
    }
    return false;
}

}  // namespace

LayoutOptions NodeReader::createOptions(const LayoutRecord& record) {
    return {record.type(), record.customClass()};
}

// The order matters: the fields of the type come first, because takesOwnSize depends on the
// picture they set. The shared fields follow, and the children are built last. Apart from the
// defaults set by the type's own fields, what the record leaves out keeps the node's present
// value.
void NodeReader::setPropsWithRecord(Node* node, const LayoutRecord& record) {
    if (node == nullptr) return;
    const json& fields = *record.data().json;
    const std::string type = record.type();

    // The type is the record's word, while the node may be of another class. A failed cast skips
    // the type's own fields, and the shared ones below still apply.
    if (type == "Sprite") {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) applySprite(*sprite, record);
    } else if (type == "Text") {
        if (auto* text = dynamic_cast<Text*>(node)) applyText(*text, record);
    } else if (type == "Button") {
        if (auto* button = dynamic_cast<Button*>(node)) applyButton(*button, record);
    }

    if (record.has("name")) node->setName(record.name());
    if (const auto it = fields.find("position"); it != fields.end()) node->setPosition(pairOf(*it));
    if (const auto it = fields.find("anchor"); it != fields.end())
        node->setAnchorPoint(pairOf(*it));
    if (const auto it = fields.find("size"); it != fields.end() && !takesOwnSize(node)) {
        const Vec2 size = pairOf(*it);
        node->setContentSize({size.x, size.y});
    }
    if (const auto it = fields.find("scale"); it != fields.end()) {
        const Vec2 scale = pairOf(*it);
        node->setScale(scale.x, scale.y);
    }
    if (record.has("rotation")) node->setRotation(static_cast<float>(record.number("rotation")));
    if (const auto it = fields.find("z"); it != fields.end()) node->setLocalZOrder(it->get<int>());
    if (record.has("visible")) node->setVisible(record.boolean("visible", true));
    if (record.has("opacity")) {
        // Rounds to the nearest step, so 127.6 becomes 128. The cast would wrap a value outside 0
        // to 255, so the range must hold by this point.
        node->setOpacity(static_cast<std::uint8_t>(std::lround(record.number("opacity", 255.0))));
    }
    if (const auto it = fields.find("color"); it != fields.end()) node->setColor(color3Of(*it));
    detail::noteLayoutCallbacks(node, record);

    const auto children = fields.find("children");
    if (children == fields.end()) return;
    for (std::size_t i = 0; i < children->size(); ++i) {
        // Points into the parent's JSON without copying it, so that JSON must stay alive and
        // unchanged while the child is built. The path grows with each level: under "root", the
        // third child gets "root/children[2]".
        const LayoutRecord::Data childData{
            &(*children)[i], record.data().path + "/children[" + std::to_string(i) + "]"};
        Node* child = detail::buildLayoutNode(LayoutRecord(childData));
        if (child == nullptr) return;  // the load fails; nothing more is worth building
        // addChild writes its z argument over the child's own, so the value the child already has
        // is passed back in.
        node->addChild(child, child->getLocalZOrder());
    }
}

// A type that is not listed becomes a plain node, which still takes the shared fields and
// children. A null from a create call passes through, as setPropsWithRecord returns at once on
// null.
Node* NodeReader::createNodeWithRecord(const LayoutRecord& record) {
    const std::string type = record.type();
    Node* node = nullptr;
    if (type == "Sprite") {
        node = Sprite::create();
    } else if (type == "Text") {
        node = Text::create();
    } else if (type == "Button") {
        node = Button::create();
    } else if (type == "ColorLayer") {
        node = ColorLayer::create({255, 255, 255, 255});
    } else {
        node = Node::create();
    }
    setPropsWithRecord(node, record);
    return node;
}

}  // namespace engine

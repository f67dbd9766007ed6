#pragma once
// What one frame would show: a flat list in back-to-front order. The headless backend keeps it for
// tests to read; the SDL2 backend renders it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

namespace engine {

struct DrawItem {
    enum class Kind { Picture, Text, Rectangle };
    Kind kind = Kind::Picture;
    const Node* node = nullptr;  // valid only during the frame that made the item
    std::string nodeName;        // the node's name when the item was made (safe to read later)
    std::string picture;         // full path of the picture file (Picture)
    std::string frame;           // sprite-sheet frame name, empty when drawn from a whole file
    PixelRect source;            // the part of the picture shown
    Size size;                   // content size in design points
    Vec2 anchor;                 // anchor of the node, 0..1 of `size`
    Transform world;             // content space -> design space
    Vec2 position;               // world position of the anchor point
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;       // degrees, clockwise
    std::uint8_t opacity = 255;  // effective opacity
    Color3 color;                // tint (Rectangle: the fill)
    bool flippedX = false;       // Picture: mirrored left to right within its rectangle
    int z = 0;                   // position in drawing order, 0 first
    // Text only.
    std::string text;
    std::string font;  // full path of the font file, or the name as given when it was not found
    float fontSize = 0.0f;
    Color4 textColor;

    // An item with the node's common fields filled in (node, name, size, anchor, world transform,
    // position, scale, rotation, opacity, colour); the caller sets the kind and its own fields.
    static DrawItem forNode(const Node& node, const Transform& world, std::uint8_t opacity);
};

class DrawList {
  public:
    void add(DrawItem item) {
        item.z = static_cast<int>(items_.size());
        items_.push_back(std::move(item));
    }
    void clear() { items_.clear(); }
    // Marks the items from index `first` on as drawn by `node` (its pointer where unset, its name).
    void nameItemsFrom(std::size_t first, const Node& node);
    [[nodiscard]] const std::vector<DrawItem>& items() const { return items_; }
    // First item drawn for a node with this name, or null. Matches `nodeName`, so it stays safe
    // after the node itself is gone.
    [[nodiscard]] const DrawItem* findByName(const std::string& nodeName) const;

  private:
    std::vector<DrawItem> items_;
};

}  // namespace engine

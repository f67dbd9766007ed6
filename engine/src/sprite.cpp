// Sprites: a node showing one sprite frame, anchored at its centre, as large as the frame.
#include "engine/sprite.h"

#include "engine/director.h"
#include "engine/log.h"
#include "picture_item.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Sprite::~Sprite() {
    // Gives back the reference setSpriteFrame took.
    if (frame_ != nullptr) frame_->release();
}

Sprite* Sprite::create() {
    return engine::create<Sprite>();
}

// The frame covers the whole picture, from (0, 0) to its full pixel width and height.
Sprite* Sprite::create(const std::string& file) {
    Texture* texture = Director::getInstance()->getTextureCache().addImage(file);
    if (texture == nullptr) return nullptr;  // the cache has said why
    return createWithFrame(SpriteFrame::createWithTexture(
        texture, {0, 0, texture->pixelWidth(), texture->pixelHeight()}));
}

Sprite* Sprite::create(const std::string& file, PixelRect rect) {
    SpriteFrame* frame = SpriteFrame::create(file, rect);
    if (frame == nullptr) return nullptr;
    return createWithFrame(frame);
}

Sprite* Sprite::createWithFrameName(const std::string& frameName) {
    SpriteFrame* frame = Director::getInstance()->getSpriteFrameCache().getFrame(frameName);
    if (frame == nullptr) {
        logError("Sprite", "no loaded sprite sheet has a frame named '" + frameName + "'");
        return nullptr;
    }
    return createWithFrame(frame);
}

Sprite* Sprite::createWithFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        logError("Sprite", "cannot make a sprite without a frame");
        return nullptr;
    }
    Sprite* sprite = engine::create<Sprite>();
    if (sprite != nullptr) sprite->setSpriteFrame(frame);
    return sprite;
}

// Unlike createWithFrame, this accepts a null frame: the sprite is then valid but draws nothing.
bool Sprite::initWithFrame(SpriteFrame* frame) {
    if (!init()) return false;
    setSpriteFrame(frame);
    return true;
}

// The sprite holds its own reference, so the frame stays alive after the cache lets go of it.
// Setting the frame it already shows changes nothing, and passing null takes the picture away.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == frame_) return;
    if (frame != nullptr) frame->retain();
    if (frame_ != nullptr) frame_->release();
    frame_ = frame;
    // Without a frame the node keeps its last content size.
    if (frame_ != nullptr) setContentSize(frame_->size());
    markChanged();
}

void Sprite::setFlippedX(bool flipped) {
    if (flipped == flippedX_) return;
    flippedX_ = flipped;
    markChanged();
}

// An unknown name leaves the current frame in place and returns false, so the sprite goes on
// showing what it had.
bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = Director::getInstance()->getSpriteFrameCache().getFrame(frameName);
    if (frame == nullptr) {
        logError("Sprite", "no loaded sprite sheet has a frame named '" + frameName + "'");
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

void Sprite::draw(DrawList& list, const Transform& world, std::uint8_t opacity) const {
    // A sprite made by the plain create() has no frame until one is set, and pictureItem needs one
    // to refer to.
    if (frame_ == nullptr) return;
    DrawItem item = detail::pictureItem(*this, *frame_, world, opacity);
    // Flipping travels with the draw item only; the node's size and transform stay as they are.
    item.flippedX = flippedX_;
    list.add(std::move(item));
}

}  // namespace engine

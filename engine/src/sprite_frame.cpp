// Sprite frames: a rectangle of a cached picture, shared by sprites, buttons and animations.
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace engine {

namespace {

// Subtracting the size from the picture's avoids the overflow that x + width could cause. In a
// picture 100 wide, a width of 30 allows x up to 70; a width of 120 gives a limit of -20, which no
// accepted x meets. The positive-size tests come first, so the subtraction cannot overflow either.
bool insidePicture(const Texture& texture, PixelRect rect) {
    return rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
           rect.x <= texture.pixelWidth() - rect.width &&
           rect.y <= texture.pixelHeight() - rect.height;
}

std::string describe(PixelRect rect) {
    return "(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
           std::to_string(rect.width) + " x " + std::to_string(rect.height) + ")";
}

}  // namespace

// `texture` must not be null. The frame's own reference keeps the texture alive for as long as the
// frame exists, and the destructor gives it back.
SpriteFrame::SpriteFrame(Texture* texture, PixelRect rect, std::string name)
    : texture_(texture), rect_(rect), name_(std::move(name)) {
    texture_->retain();
}

SpriteFrame::~SpriteFrame() {
    texture_->release();
}

SpriteFrame* SpriteFrame::create(const std::string& file, PixelRect rect) {
    Texture* texture = Director::getInstance()->getTextureCache().addImage(file);
    if (texture == nullptr) return nullptr;  // the cache has said why
    return createWithTexture(texture, rect);
}

// Null comes back, with the reason logged, for a missing picture or a rectangle that is empty or
// crosses an edge.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, PixelRect rect, std::string name) {
    if (texture == nullptr) {
        logError("SpriteFrame", "no picture to cut a frame from");
        return nullptr;
    }
    if (!insidePicture(*texture, rect)) {
        logError("SpriteFrame", "rectangle " + describe(rect) + " leaves picture '" +
                                    texture->path() + "' of " +
                                    std::to_string(texture->pixelWidth()) + " x " +
                                    std::to_string(texture->pixelHeight()) + " pixels");
        return nullptr;
    }
    return engine::create<SpriteFrame>(texture, rect, std::move(name));
}

}  // namespace engine

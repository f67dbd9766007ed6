// The picture cache: one Texture per full path, decoded once through the backend. The cache holds
// one reference to each texture; frames and sprites that show it hold theirs.
#include "engine/texture.h"

#include "engine/backend.h"
#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {

Texture::Texture(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {}

// The backend is kept by reference and must outlive the cache, whose destructor still calls it.
TextureCache::TextureCache(Backend& backend) : backend_(backend) {}

TextureCache::~TextureCache() {
    for (auto& [path, texture] : textures_) {
        backend_.releasePicture(path);
        texture->release();
    }
}

Texture* TextureCache::addImage(const std::string& file) {
    std::string error;
    Texture* texture = addImage(file, error);
    if (texture == nullptr) logError("TextureCache", error);
    return texture;
}

// Reports the reason through `error` and logs nothing; the overload above does the logging. The
// returned texture is borrowed, so a caller that keeps it must retain it.
Texture* TextureCache::addImage(const std::string& file, std::string& error) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    if (fullPath.empty()) {
        error = "picture '" + file + "' not found in the resource search path";
        return nullptr;
    }
    // The full path is the key, so different names that resolve to the same file share one
    // texture.
    if (Texture* cached = find(fullPath)) return cached;
    const std::optional<PictureInfo> picture = backend_.loadPicture(fullPath);
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        error = "'" + fullPath + "' could not be read as a picture";
        // The backend did load something, only without a usable size, so it has to be let go here.
        if (picture) backend_.releasePicture(fullPath);
        return nullptr;
    }
    // The reference a new object starts with is the cache's own, hence no retain().
    auto* texture = new Texture(fullPath, picture->width, picture->height);
    textures_.emplace(fullPath, texture);
    return texture;
}

Texture* TextureCache::find(const std::string& fullPath) const {
    const auto found = textures_.find(fullPath);
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture* texture = it->second;
        // Only the cache holds it. Sprite frames retain their texture, so a picture becomes
        // removable only after its frames have gone from the sprite frame cache.
        if (texture->referenceCount() == 1) {
            backend_.releasePicture(it->first);
            texture->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine

#include "sdl2_pictures.h"

#include <SDL_image.h>

#include "engine/log.h"

namespace engine::sdl2 {

namespace {
constexpr const char* kTag = "sdl2";
}

PictureCache::~PictureCache() {
    for (auto& [path, picture] : pictures_) destroy(picture);
}

void PictureCache::destroy(Picture& picture) {
    if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    if (picture.surface != nullptr) SDL_FreeSurface(picture.surface);
    picture.texture = nullptr;
    picture.surface = nullptr;
}

void PictureCache::setRenderer(SDL_Renderer* renderer) {
    if (renderer == renderer_) return;
    // Textures belong to one renderer; pictures are read again from their files when next drawn.
    for (auto& [path, picture] : pictures_) destroy(picture);
    pictures_.clear();
    renderer_ = renderer;
}

std::optional<PictureInfo> PictureCache::load(const std::string& fullPath) {
    if (auto found = pictures_.find(fullPath); found != pictures_.end()) {
        return PictureInfo{found->second.width, found->second.height};
    }
    SDL_Surface* surface = fullPath.empty() ? nullptr : IMG_Load(fullPath.c_str());
    if (surface == nullptr) {
        if (unreadable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': " + IMG_GetError());
        }
        return std::nullopt;
    }
    unreadable_.erase(fullPath);
    Picture picture{surface, nullptr, surface->w, surface->h};
    if (renderer_ != nullptr) makeTexture(fullPath, picture);
    pictures_[fullPath] = picture;
    return PictureInfo{picture.width, picture.height};
}

bool PictureCache::makeTexture(const std::string& fullPath, Picture& picture) {
    picture.texture = SDL_CreateTextureFromSurface(renderer_, picture.surface);
    if (picture.texture == nullptr) {
        logError(kTag, "cannot make a texture of '" + fullPath + "': " + SDL_GetError());
        return false;
    }
    // Opacity works through the alpha modulation, which needs blending even on opaque pictures.
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(picture.surface);
    picture.surface = nullptr;
    return true;
}

void PictureCache::release(const std::string& fullPath) {
    if (auto found = pictures_.find(fullPath); found != pictures_.end()) {
        destroy(found->second);
        pictures_.erase(found);
    }
}

SDL_Texture* PictureCache::texture(const std::string& fullPath) {
    auto found = pictures_.find(fullPath);
    if (found == pictures_.end()) {
        if (unreadable_.contains(fullPath) || !load(fullPath)) return nullptr;
        found = pictures_.find(fullPath);
    }
    Picture& picture = found->second;
    if (picture.texture == nullptr && renderer_ != nullptr && !makeTexture(fullPath, picture)) {
        // Logged once by makeTexture; not tried again every frame.
        destroy(picture);
        pictures_.erase(found);
        unreadable_.insert(fullPath);
        return nullptr;
    }
    return picture.texture;
}

}  // namespace engine::sdl2

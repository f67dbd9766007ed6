#include "sdl2_pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/log.h"

namespace engine::sdl2 {

namespace {

constexpr const char* kTag = "sdl2";

std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// PNG: the signature, then the IHDR chunk with the width and height.
std::optional<PictureInfo> pngSize(const std::vector<unsigned char>& head) {
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
    if (head.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
        std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
        return std::nullopt;
    }
    return PictureInfo{static_cast<int>(bigEndian(&head[16], 4)),
                       static_cast<int>(bigEndian(&head[20], 4))};
}

// JPEG: segments after the start marker until the start of a frame, which holds the size.
std::optional<PictureInfo> jpegSize(const std::vector<unsigned char>& head) {
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= head.size()) {
        if (head[at] != 0xFF) return std::nullopt;
        const unsigned char marker = head[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(&head[at + 2], 2);
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > head.size()) return std::nullopt;
            return PictureInfo{static_cast<int>(bigEndian(&head[at + 7], 2)),
                               static_cast<int>(bigEndian(&head[at + 5], 2))};
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// The size a PNG or JPEG file's header gives, without decoding it; nothing for other files.
std::optional<PictureInfo> headerSize(const std::string& fullPath) {
    constexpr std::size_t kHeadBytes = 64 * 1024;  // a JPEG's frame header comes after its tables
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<unsigned char> head(kHeadBytes);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    std::optional<PictureInfo> size = pngSize(head);
    if (!size) size = jpegSize(head);
    if (size && (size->width <= 0 || size->height <= 0)) return std::nullopt;
    return size;
}

}  // namespace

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
    if (const std::optional<PictureInfo> size = headerSize(fullPath)) {
        unreadable_.erase(fullPath);
        pictures_[fullPath] = Picture{nullptr, nullptr, size->width, size->height};
        return size;
    }
    // A format whose header is not read here: decoded now, for its size.
    Picture picture;
    if (!decode(fullPath, picture)) return std::nullopt;
    pictures_[fullPath] = picture;
    return PictureInfo{picture.width, picture.height};
}

bool PictureCache::decode(const std::string& fullPath, Picture& picture) {
    SDL_Surface* surface = fullPath.empty() ? nullptr : IMG_Load(fullPath.c_str());
    if (surface == nullptr) {
        if (unreadable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': " + IMG_GetError());
        }
        return false;
    }
    unreadable_.erase(fullPath);
    if (picture.width != 0 && (surface->w != picture.width || surface->h != picture.height)) {
        logWarning(kTag, "picture '" + fullPath + "' is not the size its header gave");
    }
    picture.surface = surface;
    picture.width = surface->w;
    picture.height = surface->h;
    return true;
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
    if (picture.texture != nullptr || renderer_ == nullptr) return picture.texture;
    if ((picture.surface == nullptr && !decode(fullPath, picture)) ||
        !makeTexture(fullPath, picture)) {
        // Logged once by decode or makeTexture; not tried again every frame.
        destroy(picture);
        pictures_.erase(found);
        unreadable_.insert(fullPath);
        return nullptr;
    }
    return picture.texture;
}

}  // namespace engine::sdl2

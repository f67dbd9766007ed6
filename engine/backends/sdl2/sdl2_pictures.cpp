#include "sdl2_pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/picture_header.h"
#include "picture_decoder.h"

namespace engine::sdl2 {

namespace {

constexpr const char* kTag = "sdl2";

// The two layouts decoding gives: RGBA bytes for pictures with alpha, 32-bit ARGB words for opaque
// ones, both of which every renderer takes as they are (making the texture is a copy, not a
// conversion).
constexpr SDL_PixelFormatEnum kDecodedFormats[] = {SDL_PIXELFORMAT_ABGR8888,
                                                   SDL_PIXELFORMAT_ARGB8888};

std::optional<std::vector<unsigned char>> readFile(const std::string& fullPath) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fullPath, error)) return std::nullopt;
    std::ifstream file(fullPath, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0) return std::nullopt;
    // One read of the whole file: its size is known.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace

PictureCache::PictureCache() {
    // SDL describes a pixel format once for every surface of it, the first surface of the format
    // making the description under SDL's own lock. The formats decoding gives are described here,
    // before any decoding thread starts, so those threads only share descriptions older than
    // themselves: ThreadSanitizer does not see SDL's lock, and would report two decoding threads
    // that read a description one of them made as a race.
    for (const SDL_PixelFormatEnum format : kDecodedFormats) {
        if (SDL_PixelFormat* description = SDL_AllocFormat(format)) {
            formatDescriptions_.push_back(description);
        }
    }
}

PictureCache::~PictureCache() {
    for (auto& [path, picture] : pictures_) destroy(picture);
    for (SDL_PixelFormat* description : formatDescriptions_) SDL_FreeFormat(description);
}

// Decoded into memory the surface then owns (as if SDL had made it), in the layout the file's
// pixels have: no conversion and no second copy of the pixels. Safe on any thread.
PictureCache::Decoded PictureCache::decodeFile(const std::vector<unsigned char>& file) {
    decode::Picture picture;
    std::string error;
    const auto allocate = [](std::size_t bytes) {
        return static_cast<unsigned char*>(SDL_malloc(bytes));
    };
    if (!decode::decodePicture(file.data(), file.size(), allocate, picture, error)) {
        SDL_free(picture.pixels);
        return {nullptr, error, false};
    }
    const bool opaque = picture.layout == decode::PixelLayout::Xrgb;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        picture.pixels, picture.width, picture.height, 32, static_cast<int>(picture.pitch),
        opaque ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) {
        SDL_free(picture.pixels);
        return {nullptr, SDL_GetError(), false};
    }
    // SDL_FreeSurface frees the pixels (with SDL_free) once the surface no longer says they are
    // someone else's.
    surface->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
    return {surface, {}, opaque};
}

std::future<PictureCache::Decoded> PictureCache::decodeAside(File file) {
    return std::async(std::launch::async, [file = std::move(file)] {
        Decoded decoded = decodeFile(*file);
        // SDL keeps a thread's error text until told; this thread is not one of SDL's own.
        SDL_TLSCleanup();
        return decoded;
    });
}

void PictureCache::destroy(Picture& picture) {
    if (picture.decoding.valid()) {
        const Decoded decoded = picture.decoding.get();
        if (decoded.surface != nullptr) SDL_FreeSurface(decoded.surface);
    }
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
    std::optional<std::vector<unsigned char>> bytes =
        fullPath.empty() ? std::nullopt : readFile(fullPath);
    if (!bytes) {
        if (unreadable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': no such file");
        }
        return std::nullopt;
    }
    Picture picture;
    picture.file = std::make_shared<const std::vector<unsigned char>>(std::move(*bytes));
    if (const std::optional<PictureInfo> size = pictureSizeFromHeader(*picture.file)) {
        picture.width = size->width;
        picture.height = size->height;
        if (decodeOnLoad_) {
            picture.decoding = decodeAside(picture.file);
        }
    } else if (!keepDecoded(fullPath, picture, decodeFile(*picture.file))) {
        return std::nullopt;  // a format whose header is not read here, and not a picture
    }
    unreadable_.erase(fullPath);
    const PictureInfo info{picture.width, picture.height};
    pictures_[fullPath] = std::move(picture);
    return info;
}

bool PictureCache::keepDecoded(const std::string& fullPath, Picture& picture, Decoded decoded) {
    picture.file.reset();
    if (decoded.surface == nullptr) {
        if (unreadable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': " + decoded.error);
        }
        return false;
    }
    SDL_Surface* surface = decoded.surface;
    if (picture.width != 0 && (surface->w != picture.width || surface->h != picture.height)) {
        logWarning(kTag, "picture '" + fullPath + "' is not the size its header gives");
    }
    picture.surface = surface;
    picture.width = surface->w;
    picture.height = surface->h;
    picture.opaque = decoded.opaque;
    return true;
}

bool PictureCache::decode(const std::string& fullPath, Picture& picture) {
    if (picture.surface != nullptr) return true;
    if (picture.decoding.valid()) return keepDecoded(fullPath, picture, picture.decoding.get());
    if (picture.file == nullptr) return keepDecoded(fullPath, picture, {nullptr, "no file", false});
    return keepDecoded(fullPath, picture, decodeFile(*picture.file));
}

void PictureCache::prepare(const std::vector<std::string>& fullPaths) {
    std::vector<std::pair<std::string, Picture*>> undecoded;
    for (const std::string& path : fullPaths) {
        const auto found = pictures_.find(path);
        if (found == pictures_.end()) continue;
        const Picture& picture = found->second;
        if (picture.texture != nullptr || picture.surface != nullptr || picture.decoding.valid() ||
            picture.file == nullptr) {
            continue;
        }
        if (std::none_of(undecoded.begin(), undecoded.end(),
                         [&path](const auto& entry) { return entry.first == path; })) {
            undecoded.emplace_back(path, &found->second);
        }
    }
    if (undecoded.size() < 2) return;  // a single one is decoded when it is drawn
    std::vector<std::future<Decoded>> decodings;
    decodings.reserve(undecoded.size());
    for (const auto& [path, picture] : undecoded) {
        decodings.push_back(decodeAside(picture->file));
    }
    for (std::size_t i = 0; i < undecoded.size(); ++i) {
        auto& [path, picture] = undecoded[i];
        if (!keepDecoded(path, *picture, decodings[i].get())) {
            destroy(*picture);
            pictures_.erase(path);
            unreadable_.insert(path);
        }
    }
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

SDL_Texture* PictureCache::texture(const std::string& fullPath, bool* opaque) {
    auto found = pictures_.find(fullPath);
    if (found == pictures_.end()) {
        if (unreadable_.contains(fullPath) || !load(fullPath)) return nullptr;
        found = pictures_.find(fullPath);
    }
    Picture& picture = found->second;
    if (picture.texture == nullptr && renderer_ != nullptr) {
        if (!decode(fullPath, picture) || !makeTexture(fullPath, picture)) {
            // Logged once by decode or makeTexture; not tried again every frame.
            destroy(picture);
            pictures_.erase(found);
            unreadable_.insert(fullPath);
            return nullptr;
        }
    }
    if (opaque != nullptr) *opaque = picture.opaque;
    return picture.texture;
}

void PictureCache::endFrame() {
    if (!decodeOnLoad_) return;
    decodeOnLoad_ = false;
    for (auto& [path, picture] : pictures_) {
        // Undrawn, and decoded only by the early start: the file's bytes stay for its first draw.
        if (picture.texture == nullptr && picture.decoding.valid()) destroy(picture);
    }
}

}  // namespace engine::sdl2

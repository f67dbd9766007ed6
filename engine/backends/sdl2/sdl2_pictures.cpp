#include "sdl2_pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/log.h"
#include "engine/picture_header.h"
#include "engine/whole_file.h"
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
    std::vector<unsigned char> bytes;
    if (engine::readWholeFile(fullPath, bytes) != WholeFileStatus::Read) return std::nullopt;
    return bytes;
}

// The decoders' working memory, and the files' bytes once decoded, are freed, but the C library
// keeps such memory for later allocations, in the heap and in each decoding thread's own arena.
// A frame that decoded pictures gives it back: nothing else asks for that much again soon.
void giveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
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

// Decoded into the target when it was made for these pixels, else into memory a surface then owns
// (as if SDL had made it), in the layout the file's pixels have: no conversion and no second copy
// of the pixels. Safe on any thread.
PictureCache::Decoded PictureCache::decodeFile(const std::vector<unsigned char>& file,
                                               const Target& target) {
    decode::Picture picture;
    std::string error;
    const auto allocate = [&target](const decode::Picture& shape, std::size_t bytes) {
        if (target.pixels != nullptr && shape.width == target.width &&
            shape.height == target.height && shape.layout == target.layout &&
            shape.pitch == static_cast<std::size_t>(target.width) * 4 && bytes <= target.bytes) {
            return target.pixels;
        }
        return static_cast<unsigned char*>(SDL_malloc(bytes));
    };
    const bool decoded = decode::decodePicture(file.data(), file.size(), allocate, picture, error);
    const bool inTarget = picture.pixels != nullptr && picture.pixels == target.pixels;
    if (!decoded) {
        if (!inTarget) SDL_free(picture.pixels);
        return {nullptr, false, error, false};
    }
    const bool opaque = picture.layout == decode::PixelLayout::Xrgb;
    if (inTarget) return {nullptr, true, {}, opaque};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        picture.pixels, picture.width, picture.height, 32, static_cast<int>(picture.pitch),
        opaque ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) {
        SDL_free(picture.pixels);
        return {nullptr, false, SDL_GetError(), false};
    }
    // SDL_FreeSurface frees the pixels (with SDL_free) once the surface no longer says they are
    // someone else's.
    surface->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
    return {surface, false, {}, opaque};
}

std::future<PictureCache::Decoded> PictureCache::decodeAside(File file, const Target& target) {
    return std::async(std::launch::async, [file = std::move(file), target] {
        Decoded decoded = decodeFile(*file, target);
        // SDL keeps a thread's error text until told; this thread is not one of SDL's own.
        SDL_TLSCleanup();
        return decoded;
    });
}

void PictureCache::decodeAside(Picture& picture) {
    picture.target = makeTarget(picture);
    picture.decoding = decodeAside(picture.file, picture.target);
}

PictureCache::Target PictureCache::makeTarget(const Picture& picture) const {
    if (!decodeIntoTextures_ || picture.file == nullptr || picture.width <= 0 ||
        picture.height <= 0) {
        return {};
    }
    const std::optional<decode::PixelLayout> layout =
        decode::layoutFromHeader(picture.file->data(), picture.file->size());
    if (!layout) return {};
    Target target;
    target.width = picture.width;
    target.height = picture.height;
    target.layout = *layout;
    const std::size_t pitch = static_cast<std::size_t>(picture.width) * 4;
    // RGBA rows are inflated one byte longer each before they are unfiltered in place; opaque
    // ones fit in their own rows.
    const std::size_t spareRows =
        *layout == decode::PixelLayout::Rgba
            ? (static_cast<std::size_t>(picture.height) + pitch - 1) / pitch
            : 0;
    const auto rows = static_cast<std::size_t>(picture.height) + spareRows;
    if (rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    target.texture = SDL_CreateTexture(
        renderer_,
        *layout == decode::PixelLayout::Xrgb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888,
        SDL_TEXTUREACCESS_STREAMING, picture.width, static_cast<int>(rows));
    if (target.texture == nullptr) return {};  // decoded the ordinary way, which says why
    void* pixels = nullptr;
    int lockedPitch = 0;
    if (SDL_LockTexture(target.texture, nullptr, &pixels, &lockedPitch) != 0 ||
        static_cast<std::size_t>(lockedPitch) != pitch) {
        if (pixels != nullptr) SDL_UnlockTexture(target.texture);
        SDL_DestroyTexture(target.texture);
        return {};
    }
    target.pixels = static_cast<unsigned char*>(pixels);
    target.bytes = pitch * rows;
    return target;
}

void PictureCache::destroyTarget(Target& target) {
    if (target.texture != nullptr) {
        SDL_UnlockTexture(target.texture);
        SDL_DestroyTexture(target.texture);
    }
    target = {};
}

void PictureCache::destroy(Picture& picture) {
    if (picture.decoding.valid()) {
        const Decoded decoded = picture.decoding.get();
        if (decoded.surface != nullptr) SDL_FreeSurface(decoded.surface);
    }
    // Only once no thread writes into it any more.
    destroyTarget(picture.target);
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
    SDL_RendererInfo info{};
    decodeIntoTextures_ = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
        if (decodeOnLoad_) decodeAside(picture);
    } else if (!keepDecoded(fullPath, picture, decodeFile(*picture.file, {}))) {
        return std::nullopt;  // a format whose header is not read here, and not a picture
    }
    unreadable_.erase(fullPath);
    const PictureInfo info{picture.width, picture.height};
    pictures_[fullPath] = std::move(picture);
    return info;
}

bool PictureCache::keepDecoded(const std::string& fullPath, Picture& picture, Decoded decoded) {
    picture.file.reset();
    decodedThisFrame_ = true;
    if (decoded.inTarget) {
        Target& target = picture.target;
        // The spare rows keep what the inflating left there; they are never drawn, but are not
        // left holding it either.
        const std::size_t used =
            static_cast<std::size_t>(target.width) * 4 * static_cast<std::size_t>(target.height);
        std::memset(target.pixels + used, 0, target.bytes - used);
        SDL_UnlockTexture(target.texture);
        picture.texture = target.texture;
        target = {};
        picture.opaque = decoded.opaque;
        // Opacity works through the alpha modulation, which needs blending even on opaque
        // pictures.
        SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
        return true;
    }
    destroyTarget(picture.target);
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
    if (picture.surface != nullptr || picture.texture != nullptr) return true;
    if (picture.decoding.valid()) return keepDecoded(fullPath, picture, picture.decoding.get());
    if (picture.file == nullptr)
        return keepDecoded(fullPath, picture, {nullptr, false, "no file", false});
    picture.target = makeTarget(picture);
    return keepDecoded(fullPath, picture, decodeFile(*picture.file, picture.target));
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
    for (const auto& [path, picture] : undecoded) decodeAside(*picture);
    for (auto& [path, picture] : undecoded) {
        if (!keepDecoded(path, *picture, picture->decoding.get())) {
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

SDL_Texture* PictureCache::texture(const std::string& fullPath, bool* opaque, SDL_Rect* area) {
    auto found = pictures_.find(fullPath);
    if (found == pictures_.end()) {
        if (unreadable_.contains(fullPath) || !load(fullPath)) return nullptr;
        found = pictures_.find(fullPath);
    }
    Picture& picture = found->second;
    if (picture.texture == nullptr && renderer_ != nullptr) {
        if (!decode(fullPath, picture) ||
            (picture.texture == nullptr && !makeTexture(fullPath, picture))) {
            // Logged once by decode or makeTexture; not tried again every frame.
            destroy(picture);
            pictures_.erase(found);
            unreadable_.insert(fullPath);
            return nullptr;
        }
    }
    if (opaque != nullptr) *opaque = picture.opaque;
    if (area != nullptr) *area = SDL_Rect{0, 0, picture.width, picture.height};
    return picture.texture;
}

void PictureCache::endFrame() {
    if (decodeOnLoad_) {
        decodeOnLoad_ = false;
        for (auto& [path, picture] : pictures_) {
            // Undrawn, and decoded only by the early start: the file's bytes stay for its first
            // draw.
            if (picture.texture == nullptr && picture.decoding.valid()) destroy(picture);
        }
    }
    if (decodedThisFrame_) {
        decodedThisFrame_ = false;
        giveBackFreedMemory();
    }
}

}  // namespace engine::sdl2

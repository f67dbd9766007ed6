#include "sdl2_pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <future>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/picture_header.h"

namespace engine::sdl2 {

namespace {

constexpr const char* kTag = "sdl2";

// What SDL_image gives for the game's PNG (RGBA) and JPEG (RGB) files, and the 32-bit ARGB that
// fewer bits a pixel are widened to.
constexpr SDL_PixelFormatEnum kDecodedFormats[] = {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB24,
                                                   SDL_PIXELFORMAT_ARGB8888};

// A JPEG's 24-bit pixels as 32-bit ARGB: a plain loop, several times faster than SDL's general
// conversion for this pair of formats.
SDL_Surface* widenRgb24(const SDL_Surface* rgb) {
    SDL_Surface* argb =
        SDL_CreateRGBSurfaceWithFormat(0, rgb->w, rgb->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (argb == nullptr) return nullptr;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* from = static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch;
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < rgb->w; ++x, from += 3) {
            to[x] = 0xFF000000u | (Uint32{from[0]} << 16) | (Uint32{from[1]} << 8) | from[2];
        }
    }
    return argb;
}

std::optional<std::vector<unsigned char>> readFile(const std::string& fullPath) {
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

PictureCache::PictureCache() {
    // SDL_image readies its decoders on first use; done here, on this thread, so that decoding
    // threads never do it at the same time.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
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

// Decoded, and a picture of fewer than 32 bits a pixel (a JPEG's 24) widened to 32-bit ARGB, which
// every renderer takes as it is: making the texture is then a copy, not a conversion. Safe on any
// thread.
PictureCache::Decoded PictureCache::decodeFile(const std::vector<unsigned char>& file) {
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* surface = stream == nullptr ? nullptr : IMG_Load_RW(stream, 1);
    if (surface == nullptr) return {nullptr, IMG_GetError(), false};
    const bool opaque = surface->format->Amask == 0 && !SDL_HasColorKey(surface);
    if (surface->format->BytesPerPixel != 4) {
        if (SDL_Surface* converted =
                surface->format->format == SDL_PIXELFORMAT_RGB24
                    ? widenRgb24(surface)
                    : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(surface);
            surface = converted;
        }
    }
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

#pragma once
// Pictures decoded with SDL_image, kept by full path until released.
//
// Loading a PNG or JPEG file reads only the size its header gives; the pixels are decoded when the
// picture is first drawn, so a picture that is loaded but never shown (a hidden notice, a pop-up's
// backdrop before it opens) costs no memory. Other formats are decoded at once and kept as a
// surface until first drawn. A file that cannot be read is logged once and not tried again until
// loaded explicitly.
#include <SDL.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/backend.h"

namespace engine::sdl2 {

class PictureCache {
  public:
    PictureCache() = default;
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The renderer textures are made for; null drops every texture (kept as nothing: reloaded on
    // use).
    void setRenderer(SDL_Renderer* renderer);
    std::optional<PictureInfo> load(const std::string& fullPath);
    void release(const std::string& fullPath);
    // The texture to draw the picture with, loading it on first use. Null when unreadable.
    SDL_Texture* texture(const std::string& fullPath);
    [[nodiscard]] std::size_t size() const { return pictures_.size(); }

  private:
    struct Picture {
        SDL_Surface* surface = nullptr;  // decoded, until a texture is made
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };
    static void destroy(Picture& picture);
    // Reads the pixels into `picture.surface`; false (logged once) when the file cannot be read.
    bool decode(const std::string& fullPath, Picture& picture);
    bool makeTexture(const std::string& fullPath, Picture& picture);

    SDL_Renderer* renderer_ = nullptr;
    std::map<std::string, Picture> pictures_;
    std::set<std::string> unreadable_;
};

}  // namespace engine::sdl2

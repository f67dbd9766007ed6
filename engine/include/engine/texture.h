#pragma once
// Pictures loaded through the backend, cached by full path.
#include <map>
#include <string>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Backend;

class Texture : public Ref {
  public:
    [[nodiscard]] const std::string& path() const { return path_; }  // full path
    [[nodiscard]] int pixelWidth() const { return width_; }
    [[nodiscard]] int pixelHeight() const { return height_; }

  private:
    friend class TextureCache;
    Texture(std::string path, int width, int height);
    std::string path_;
    int width_;
    int height_;
};

class TextureCache {
  public:
    explicit TextureCache(Backend& backend);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Resolves `file` through the search path and loads it once. Null (and one log line) when the
    // file is missing or not a picture.
    Texture* addImage(const std::string& file);
    // Same, but a failure is described in `error` instead of the log (for callers that log it
    // themselves with more context).
    Texture* addImage(const std::string& file, std::string& error);
    [[nodiscard]] Texture* find(const std::string& fullPath) const;
    // Releases every picture that nothing but the cache holds.
    void removeUnusedTextures();
    [[nodiscard]] std::size_t size() const { return textures_.size(); }

  private:
    Backend& backend_;
    std::map<std::string, Texture*> textures_;
};

}  // namespace engine

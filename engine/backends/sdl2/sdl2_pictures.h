#pragma once
// Pictures decoded from PNG and JPEG files (engine/backends/decode), kept by full path until
// released.
//
// Loading reads the file into memory and, for PNG and JPEG, takes the size from its header; the
// pixels are decoded only when the picture is first drawn, so a picture that is loaded but never
// shown (a hidden notice, a pop-up's backdrop before it opens) costs only its file's bytes. The
// pictures a frame is the first to show are decoded side by side, each on a thread of its own, so
// the frame waits for the slowest of them rather than for all in turn. Until the first frame has
// been shown, a picture starts decoding on its thread as soon as it is loaded: the first screen
// shows nearly everything it loads, and is built meanwhile. A file whose header gives no size is
// tried at once (and refused unless it is a picture after all). A file that cannot be read is
// logged once and not tried again until loaded explicitly; one whose pixels cannot be decoded,
// once, when it is first drawn.
#include <SDL.h>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backend.h"

namespace engine::sdl2 {

class PictureCache {
  public:
    PictureCache();
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The renderer textures are made for; null drops every texture (kept as nothing: reloaded on
    // use).
    void setRenderer(SDL_Renderer* renderer);
    std::optional<PictureInfo> load(const std::string& fullPath);
    void release(const std::string& fullPath);
    // Decodes, side by side, those of the loaded pictures that have not been decoded yet.
    void prepare(const std::vector<std::string>& fullPaths);
    // The texture to draw the picture with, loading it on first use. Null when unreadable.
    // `opaque`, when given, tells whether the picture has no transparent pixels at all.
    SDL_Texture* texture(const std::string& fullPath, bool* opaque = nullptr);
    // After a frame is shown. After the first, decoding waits for the first draw, and pixels
    // decoded early for pictures that frame did not show go (their file's bytes stay).
    void endFrame();
    [[nodiscard]] std::size_t size() const { return pictures_.size(); }

  private:
    struct Decoded {
        SDL_Surface* surface = nullptr;
        std::string error;    // when the surface is null
        bool opaque = false;  // the file has no transparent pixels
    };
    using File = std::shared_ptr<const std::vector<unsigned char>>;
    struct Picture {
        File file;                       // the bytes, until decoded
        std::future<Decoded> decoding;   // started at the load
        SDL_Surface* surface = nullptr;  // decoded, until a texture is made
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        bool opaque = false;
    };
    static Decoded decodeFile(const std::vector<unsigned char>& file);
    // decodeFile on a thread of its own.
    static std::future<Decoded> decodeAside(File file);
    static void destroy(Picture& picture);
    // Keeps the decoded pixels in `picture.surface`; false (logged once) when there are none.
    bool keepDecoded(const std::string& fullPath, Picture& picture, Decoded decoded);
    // The pixels, from the decoding started at the load or decoded now.
    bool decode(const std::string& fullPath, Picture& picture);
    bool makeTexture(const std::string& fullPath, Picture& picture);

    SDL_Renderer* renderer_ = nullptr;
    std::map<std::string, Picture> pictures_;
    std::set<std::string> unreadable_;
    bool decodeOnLoad_ = true;  // no frame has been shown yet
    // SDL's descriptions of the formats decoding gives, held for as long as the cache lives.
    std::vector<SDL_PixelFormat*> formatDescriptions_;
};

}  // namespace engine::sdl2

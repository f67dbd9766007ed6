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
//
// On the software renderer a texture is plain memory, so a picture is decoded straight into its
// texture (locked while it is written) rather than into memory of its own copied over after: the
// pixels exist once, also while they are made. An RGBA texture then has a spare row or so at the
// bottom, where a PNG's rows (one byte longer each before they are unfiltered) fit while they are
// inflated; it is cleared and never drawn, since `texture` tells the picture's own area.
#include <SDL.h>

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "picture_decoder.h"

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
    // `opaque`, when given, tells whether the picture has no transparent pixels at all; `area`, the
    // picture's pixels within the texture (the texture may be taller).
    SDL_Texture* texture(const std::string& fullPath, bool* opaque = nullptr,
                         SDL_Rect* area = nullptr);
    // After a frame is shown. After the first, decoding waits for the first draw, and pixels
    // decoded early for pictures that frame did not show go (their file's bytes stay).
    void endFrame();
    [[nodiscard]] std::size_t size() const { return pictures_.size(); }

  private:
    struct Decoded {
        SDL_Surface* surface = nullptr;  // the pixels in memory of their own
        bool inTarget = false;           // or written into the picture's target texture
        std::string error;               // when there are no pixels
        bool opaque = false;             // the file has no transparent pixels
    };
    // A streaming texture of the software renderer, locked while its picture is decoded into it.
    struct Target {
        SDL_Texture* texture = nullptr;
        unsigned char* pixels = nullptr;
        std::size_t bytes = 0;  // the picture's rows and the spare ones
        int width = 0;
        int height = 0;  // the picture's; the texture may have spare rows below
        decode::PixelLayout layout = decode::PixelLayout::Rgba;
    };
    using File = std::shared_ptr<const std::vector<unsigned char>>;
    struct Picture {
        File file;                       // the bytes, until decoded
        std::future<Decoded> decoding;   // started at the load or by prepare
        Target target;                   // what `decoding` writes into, if anything
        SDL_Surface* surface = nullptr;  // decoded, until a texture is made
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        bool opaque = false;
    };

    // Into `target` when the file's pixels are what it was made for, else into memory of their own.
    static Decoded decodeFile(const std::vector<unsigned char>& file, const Target& target);
    // decodeFile on a thread of its own.
    static std::future<Decoded> decodeAside(File file, const Target& target);
    static void destroy(Picture& picture);
    static void destroyTarget(Target& target);
    // A locked texture to decode the picture into, on the software renderer; an empty one when
    // there is none (another renderer, a file whose header does not tell its layout).
    Target makeTarget(const Picture& picture) const;
    // Starts decoding the picture on a thread of its own, into a target where there is one.
    void decodeAside(Picture& picture);
    // Keeps the decoded pixels as the picture's texture or in `picture.surface`; false (logged
    // once) when there are none.
    bool keepDecoded(const std::string& fullPath, Picture& picture, Decoded decoded);
    // The pixels, from the decoding started earlier or decoded now.
    bool decode(const std::string& fullPath, Picture& picture);
    bool makeTexture(const std::string& fullPath, Picture& picture);

    SDL_Renderer* renderer_ = nullptr;
    bool decodeIntoTextures_ = false;  // the renderer is the software one
    std::map<std::string, Picture> pictures_;
    std::set<std::string> unreadable_;
    bool decodeOnLoad_ = true;       // no frame has been shown yet
    bool decodedThisFrame_ = false;  // since the last endFrame
    // SDL's descriptions of the formats decoding gives, held for as long as the cache lives.
    std::vector<SDL_PixelFormat*> formatDescriptions_;
};

}  // namespace engine::sdl2

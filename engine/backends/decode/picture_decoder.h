#pragma once
// PNG and JPEG files decoded to 32-bit pixels, for the desktop backends (the SDL2 one and the
// headless one). The game's own pictures (8-bit RGB and RGBA PNG, baseline JPEG) take a short path:
// the PNG's compressed data inflated in one call and its rows unfiltered here, the JPEG's scan
// lines written straight in the 32-bit layout. Any other PNG (palette, grey, 16 bits a channel,
// interlaced, a transparent colour) goes through libpng's reader.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace engine::decode {

// How the 32-bit pixels are laid out in memory.
enum class PixelLayout {
    Rgba,  // bytes R, G, B, A: the file has an alpha channel (or a transparent colour)
    Xrgb,  // 32-bit words 0xFFRRGGBB in the machine's byte order: the file is opaque
};

struct Picture;

// Memory for the decoded pixels: `bytes` long, or null when there is none. `shape` tells what will
// be written there (its width, height, pitch and layout are set; its pixels are not). The decoder
// may ask for a little more than the rows take, to inflate a PNG's image data in the same place.
using Allocate = std::function<unsigned char*(const Picture& shape, std::size_t bytes)>;

struct Picture {
    unsigned char* pixels =
        nullptr;  // what `allocate` gave, the caller's to free (also on failure)
    int width = 0;
    int height = 0;
    std::size_t pitch = 0;  // bytes from one row to the next: width * 4
    PixelLayout layout = PixelLayout::Rgba;
};

// Decodes a PNG or JPEG file held in memory into memory from `allocate` (asked once). False, with
// `error` set, for any other file, a damaged one, or when `allocate` gives nothing.
bool decodePicture(const unsigned char* file, std::size_t size, const Allocate& allocate,
                   Picture& picture, std::string& error);

// The layout decodePicture gives the file, told from its header alone (a PNG's colour type and
// whether a transparent colour comes before the image data; every JPEG is opaque), so memory of the
// right kind can be made ready before decoding. Nothing for a file that is neither, or cut off
// before it tells.
std::optional<PixelLayout> layoutFromHeader(const unsigned char* file, std::size_t size);

}  // namespace engine::decode

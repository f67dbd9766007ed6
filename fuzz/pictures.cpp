// A picture file as the desktop backends decode it: a picture or an error, never a crash or a
// write outside the memory it was given. Where the decoder's own fast path reads a PNG (8-bit RGB
// or RGBA), libpng's reader must read the same file to the same pixels, or refuse it.
#include <png.h>

#include <cstring>
#include <vector>

#include "harness.h"
#include "picture_decoder.h"

namespace trelline::fuzz {
namespace {

// Pictures larger than this are refused by the allocation, which keeps each input quick (a small
// zlib stream can claim a very large picture).
constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->at) png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->at, length);
    reader->at += length;
}

void quietWarning(png_structp, png_const_charp) {}

// libpng's own reading of an 8-bit RGB or RGBA file, not interlaced, as RGBA rows (opaque files
// get alpha 255) into `rows`, one pointer a row. False when libpng refuses the file or it is of
// another kind. libpng's errors come back by longjmp: nothing the error path uses changes after
// the setjmp, and nothing with a destructor lives here.
bool readWithLibpng(const std::uint8_t* data, std::size_t size, png_bytep* rows, int width,
                    int height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    MemoryReader reader{data, size};
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 ||
        (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGBA) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
        png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (colour == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool isPng(Input input) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return input.size() >= 8 && std::memcmp(input.data(), kSignature, 8) == 0;
}

// A transparent colour (a tRNS chunk anywhere) sends the file to libpng's general reader, which
// makes it an alpha channel: such files are not the fast path's, and are not compared here.
bool hasTransparentColour(Input input) {
    for (std::size_t at = 8; input.size() - at >= 12;) {
        const std::size_t length = (std::size_t{input[at]} << 24) |
                                   (std::size_t{input[at + 1]} << 16) |
                                   (std::size_t{input[at + 2]} << 8) | input[at + 3];
        if (std::memcmp(input.data() + at + 4, "tRNS", 4) == 0) return true;
        if (length > input.size() - at - 12) return false;
        at += length + 12;
    }
    return false;
}

}  // namespace

void pictures(Input input) {
    std::vector<std::uint8_t> memory;
    const auto allocate = [&memory](const engine::decode::Picture&,
                                    std::size_t size) -> unsigned char* {
        if (size > kMaxBytes) return nullptr;
        memory.assign(size, 0);
        return memory.data();
    };
    engine::decode::Picture picture;
    std::string error;
    const bool decoded =
        engine::decode::decodePicture(input.data(), input.size(), allocate, picture, error);
    if (!decoded) {
        require(!error.empty(), "a refused picture says why");
        return;
    }
    require(picture.width > 0 && picture.height > 0, "a decoded picture has a size");
    require(picture.pixels == memory.data(), "the pixels are in the memory the decoder was given");
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    require(picture.pitch == rowBytes, "rows are four bytes a pixel, back to back");
    require(memory.size() >= rowBytes * static_cast<std::size_t>(picture.height),
            "every row lies in the memory the decoder was given");
    if (!isPng(input) || hasTransparentColour(input)) return;

    std::vector<std::uint8_t> reference(rowBytes * static_cast<std::size_t>(picture.height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = reference.data() + y * rowBytes;
    if (!readWithLibpng(input.data(), input.size(), rows.data(), picture.width, picture.height))
        return;
    // The decoder's opaque layout is 0xFFRRGGBB words; as bytes R, G, B, A for the comparison.
    const bool opaque = picture.layout == engine::decode::PixelLayout::Xrgb;
    for (std::size_t i = 0; i < reference.size(); i += 4) {
        std::uint8_t ours[4];
        if (opaque) {
            std::uint32_t word = 0;
            std::memcpy(&word, picture.pixels + i, sizeof word);
            ours[0] = static_cast<std::uint8_t>(word >> 16);
            ours[1] = static_cast<std::uint8_t>(word >> 8);
            ours[2] = static_cast<std::uint8_t>(word);
            ours[3] = static_cast<std::uint8_t>(word >> 24);
        } else {
            std::memcpy(ours, picture.pixels + i, 4);
        }
        require(std::memcmp(ours, reference.data() + i, 4) == 0,
                "a PNG decodes to the pixels libpng reads from it");
    }
}

}  // namespace trelline::fuzz

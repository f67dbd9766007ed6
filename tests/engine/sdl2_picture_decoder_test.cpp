// The desktop backends' picture decoder gives, pixel for pixel, what SDL_image decodes from the
// same file: the game's own pictures, and kinds of PNG the short path leaves to libpng.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture_decoder.h"
#include "sdl2_test_support.h"

namespace {

using engine::decode::PixelLayout;

// A path that cannot be opened gives an empty vector, not an error here; the decoder is then the
// one to refuse it. Binary mode keeps each byte as stored on platforms that would translate line
// ends.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// After a failure only `ok` and `error` carry news; the other fields keep their defaults. The
// pixels are a copy, so they outlive the buffer the decoder wrote into.
struct Decoded {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Rgba;
    std::vector<unsigned char> pixels;  // rows of width * 4 bytes
};

// Also checks what the decoder promises about a decoded file: the memory it asked for was told the
// shape the pixels came out in, and the header alone told their layout.
Decoded decode(const std::vector<unsigned char>& file) {
    Decoded out;
    std::vector<unsigned char> memory;
    engine::decode::Picture shape;
    // Captures by reference, so `memory` and `shape` are declared outside it and live through the
    // whole decoding call.
    const auto allocate = [&memory, &shape](const engine::decode::Picture& asked,
                                            std::size_t size) {
        shape = asked;
        memory.assign(size, 0);
        return memory.data();
    };
    engine::decode::Picture picture;
    out.ok = engine::decode::decodePicture(file.data(), file.size(), allocate, picture, out.error);
    // A refused file leaves here, before the checks below: its shape and pixels promise nothing.
    if (!out.ok) return out;
    // EXPECT, not ASSERT, here and below: GoogleTest's fatal assertions return without a value,
    // which a function returning `Decoded` cannot do.
    EXPECT_EQ(shape.width, picture.width);
    EXPECT_EQ(shape.height, picture.height);
    EXPECT_EQ(shape.pitch, picture.pitch);
    EXPECT_EQ(shape.layout, picture.layout);
    EXPECT_EQ(engine::decode::layoutFromHeader(file.data(), file.size()), picture.layout);
    out.width = picture.width;
    out.height = picture.height;
    out.layout = picture.layout;
    // Rows come without padding. `expectSameAsSdlImage` relies on it when it finds row y at y *
    // width * 4.
    EXPECT_EQ(picture.pitch, static_cast<std::size_t>(picture.width) * 4);
    EXPECT_EQ(picture.pixels, memory.data());
    // The decoder may ask for more than the picture fills, so this is a lower bound. Only pitch *
    // height bytes are copied out: for 16 x 16 that is 64 * 16 = 1024, whatever the buffer's size.
    EXPECT_GE(memory.size(), picture.pitch * static_cast<std::size_t>(picture.height));
    out.pixels.assign(
        memory.begin(),
        memory.begin() +
            static_cast<std::ptrdiff_t>(picture.pitch * static_cast<std::size_t>(picture.height)));
    return out;
}

// The decoder's pixels against SDL_image's, converted to the layout the decoder chose.
void expectSameAsSdlImage(const std::string& path) {
    SCOPED_TRACE(path);
    const Decoded ours = decode(readAll(path));
    ASSERT_TRUE(ours.ok) << ours.error;
    SDL_Surface* reference = IMG_Load(path.c_str());
    ASSERT_NE(reference, nullptr) << IMG_GetError();
    // Transparency can come as an alpha channel or, in a palette picture, as a colour key with no
    // alpha mask. Both must be absent for the picture to count as opaque, and just then the
    // decoder must have chosen Xrgb.
    const bool referenceOpaque = reference->format->Amask == 0 && !SDL_HasColorKey(reference);
    EXPECT_EQ(ours.layout == PixelLayout::Xrgb, referenceOpaque);
    // SDL names these formats by their place in a 32-bit word, so on a little-endian machine
    // ABGR8888 lies in memory as R, G, B, A and ARGB8888 as B, G, R, A.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(
        reference,
        ours.layout == PixelLayout::Rgba ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888, 0);
    // The conversion made a surface of its own, so the loaded one can go before the check that may
    // leave the function.
    SDL_FreeSurface(reference);
    ASSERT_NE(converted, nullptr) << SDL_GetError();
    EXPECT_EQ(ours.width, converted->w);
    EXPECT_EQ(ours.height, converted->h);
    // The size checks above do not stop the function; without this condition, differing sizes
    // would let the comparison read past the end of a buffer.
    if (ours.width == converted->w && ours.height == converted->h) {
        const std::size_t rowBytes = static_cast<std::size_t>(ours.width) * 4;
        // Rows are counted so that a wrong picture gives one failure with a number, not one for
        // each row.
        int differentRows = 0;
        for (int y = 0; y < ours.height; ++y) {
            // SDL may pad its rows, so theirs are found by the surface's pitch. The comparison
            // covers all four bytes of a pixel, the unused one of Xrgb included.
            const auto* theirs = static_cast<const unsigned char*>(converted->pixels) +
                                 static_cast<std::ptrdiff_t>(y) * converted->pitch;
            if (std::memcmp(ours.pixels.data() + static_cast<std::size_t>(y) * rowBytes, theirs,
                            rowBytes) != 0) {
                ++differentRows;
            }
        }
        EXPECT_EQ(differentRows, 0);
    }
    SDL_FreeSurface(converted);
}

TEST(PictureDecoder, TheGamesPicturesDecodeAsSdlImageDecodesThem) {
    const std::vector<std::string> pictures =
        sdl2_test::filesEndingIn(TRELLINE_TEST_PICTURES, {".png", ".jpg"});
    for (const std::string& picture : pictures) expectSameAsSdlImage(picture);
    // With an empty folder the loop would pass without comparing anything; at least 11 pictures
    // must have been found.
    EXPECT_GT(pictures.size(), 10u);
}

TEST(PictureDecoder, APalettePngGoesThroughLibpngAndKeepsItsColours) {
    sdl2_test::TempFolder folder;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 9, 5, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(surface, nullptr);
    const SDL_Color colours[3] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 3);
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            // The row step is the pitch, which SDL rounds up to a multiple of 4: 12 bytes for
            // these 9 pixels. The indices run in diagonals over the three colours set: x = 4, y =
            // 1 gives 5 % 3 = 2, the blue one.
            static_cast<Uint8*>(surface->pixels)[y * surface->pitch + x] =
                static_cast<Uint8>((x + y) % 3);
        }
    }
    const std::string path = folder.file("palette.png");
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    expectSameAsSdlImage(path);
}

TEST(PictureDecoder, ARgbaPngOfManyImageChunksDecodesWhole) {
    sdl2_test::TempFolder folder;
    // Noise compresses badly, so the encoder splits the image data over several chunks.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    // A fixed start makes the same noise on every run. The unsigned arithmetic wraps around by
    // definition, and the bytes are taken from bits 16 to 23 because the lowest bits of such a
    // generator repeat after a few steps.
    unsigned state = 12345;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        for (int i = 0; i < surface->w * 4; ++i) {
            state = state * 1103515245u + 12345u;
            row[i] = static_cast<Uint8>(state >> 16);
        }
    }
    const std::string path = folder.file("noise.png");
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    const std::vector<unsigned char> file = readAll(path);
    int imageChunks = 0;
    // Counts where the chunk's name occurs in the file; stepping one byte past each find keeps the
    // search from stopping at the same place.
    for (std::size_t at = 0;
         (at = std::string_view(reinterpret_cast<const char*>(file.data()), file.size())
                   .find("IDAT", at)) != std::string_view::npos;
         ++at) {
        ++imageChunks;
    }
    // Makes sure the file is of the kind the test is about: with a single chunk, the comparison
    // would say nothing about joining several.
    EXPECT_GT(imageChunks, 1);
    expectSameAsSdlImage(path);
}

TEST(PictureDecoder, DamagedOrForeignFilesAreRefusedWithAReason) {
    sdl2_test::TempFolder folder;
    const std::string path = folder.file("good.png");
    sdl2_test::writePicture(path, 16, 16, {{{0, 0, 16, 16}, {10, 20, 30, 255}}});
    const std::vector<unsigned char> good = readAll(path);
    // The undamaged file must decode, or the refusals below would prove nothing about the damage.
    ASSERT_TRUE(decode(good).ok);

    std::vector<unsigned char> flipped = good;
    // The end chunk takes the last 12 bytes and the image chunk's checksum the 4 before them, so
    // this is the first byte of the zlib stream's own closing checksum. The compressed pixels stay
    // intact; only checking the sums shows the damage.
    flipped[flipped.size() - 20] ^= 0x40;  // inside the image data, before the end chunk
    const Decoded damaged = decode(flipped);
    EXPECT_FALSE(damaged.ok);
    EXPECT_FALSE(damaged.error.empty());

    // The signature takes 8 bytes and the header chunk 25, so 40 bytes hold both whole and 7 bytes
    // of the next chunk, too few even for its length and name.
    const std::vector<unsigned char> cut(good.begin(), good.begin() + 40);
    const Decoded cutOff = decode(cut);
    EXPECT_FALSE(cutOff.ok);
    EXPECT_FALSE(cutOff.error.empty());

    const std::string text = "not a picture at all";
    const Decoded foreign = decode(std::vector<unsigned char>(text.begin(), text.end()));
    EXPECT_FALSE(foreign.ok);
    EXPECT_FALSE(foreign.error.empty());

    // A JPEG start marker, then an application segment cut inside its two-byte length: enough to
    // look like a JPEG, with nothing to decode.
    const std::vector<unsigned char> jpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    const Decoded brokenJpeg = decode(jpegStart);
    EXPECT_FALSE(brokenJpeg.ok);
    EXPECT_FALSE(brokenJpeg.error.empty());
}

// The layout is told from the header without decoding; files that are no picture, or cut off
// before the colour type, tell nothing.
TEST(PictureDecoder, ALayoutIsToldFromTheHeaderOnlyWhereThereIsOne) {
    sdl2_test::TempFolder folder;
    const std::string path = folder.file("good.png");
    sdl2_test::writePicture(path, 16, 16, {{{0, 0, 16, 16}, {10, 20, 30, 255}}});
    const std::vector<unsigned char> png = readAll(path);
    const std::string text = "not a picture at all";
    // The cut at 25 bytes is exact: signature 8, chunk length 4, name 4, width 4, height 4 and bit
    // depth 1 come to 25, so the colour type would be the very next byte.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"text", {text.begin(), text.end()}},
        {"a PNG signature alone", {png.begin(), png.begin() + 8}},
        {"a PNG cut off before its colour type", {png.begin(), png.begin() + 25}},
        {"a PNG whose first chunk is not the header",
         [&png] {
             std::vector<unsigned char> renamed = png;
             // The chunk's name follows the 8-byte signature and 4-byte length. The rest of the
             // header stays as it was, so the name alone must be what turns it away.
             std::memcpy(renamed.data() + 12, "tEXt", 4);
             return renamed;
         }()},
        {"nothing", {}},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(engine::decode::layoutFromHeader(bytes.data(), bytes.size()).has_value())
            << what;
    }
    // The same bytes, uncut, do tell their layout, so the refusals above come from the changes
    // made to them.
    EXPECT_EQ(engine::decode::layoutFromHeader(png.data(), png.size()), PixelLayout::Rgba);
}

// A null answer from the allocator must end in a refusal with a reason, not in writing through the
// pointer. The file itself is sound, so the allocator is the only cause.
TEST(PictureDecoder, NoMemoryStopsTheDecoding) {
    sdl2_test::TempFolder folder;
    const std::string path = folder.file("small.png");
    sdl2_test::writePicture(path, 4, 4, {{{0, 0, 4, 4}, {1, 2, 3, 255}}});
    const std::vector<unsigned char> file = readAll(path);
    std::string error;
    engine::decode::Picture picture;
    const bool decoded = engine::decode::decodePicture(
        file.data(), file.size(),
        [](const engine::decode::Picture&, std::size_t) -> unsigned char* { return nullptr; },
        picture, error);
    EXPECT_FALSE(decoded);
    EXPECT_FALSE(error.empty());
}

}  // namespace

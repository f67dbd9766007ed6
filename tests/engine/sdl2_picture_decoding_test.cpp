// Pictures on the SDL2 backend are sized from their file's header and decoded when first drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::LogCapture;
using sdl2_test::Png;
using sdl2_test::Stage;
using sdl2_test::TempFolder;

class Sdl2PictureDecoding : public ::testing::Test {
  protected:
    sdl2_test::OffscreenDrivers drivers;
    TempFolder folder;
};

TEST_F(Sdl2PictureDecoding, PngAndJpegSizesComeFromTheirHeaders) {
    const std::string png = folder.file("wide.png");
    sdl2_test::writePicture(png, 37, 11, {{{0, 0, 37, 11}, {10, 200, 30, 255}}});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 23, 41, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    const std::string jpeg = folder.file("tall.jpg");
    ASSERT_EQ(IMG_SaveJPG(surface, jpeg.c_str(), 80), 0) << IMG_GetError();
    SDL_FreeSurface(surface);

    engine::Sdl2Backend backend;
    const auto wide = backend.loadPicture(png);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->width, 37);
    EXPECT_EQ(wide->height, 11);
    const auto tall = backend.loadPicture(jpeg);
    ASSERT_TRUE(tall.has_value());
    EXPECT_EQ(tall->width, 23);
    EXPECT_EQ(tall->height, 41);
}

// A PNG signature and header with nothing decodable behind them: loading it gives its size, and
// drawing it says once that it cannot be read, shows nothing and goes on.
TEST_F(Sdl2PictureDecoding, APictureWhosePixelsCannotBeDecodedIsLoggedOnceWhenDrawn) {
    const std::string good = folder.file("good.png");
    sdl2_test::writePicture(good, 16, 16, {{{0, 0, 16, 16}, {255, 255, 255, 255}}});
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string broken = folder.file("broken.png");
    std::ofstream(broken, std::ios::binary) << bytes.substr(0, 33) << "not the pixels";

    LogCapture log;
    Stage stage;
    ASSERT_TRUE(stage.opened());
    auto* sprite = engine::Sprite::create(broken);
    ASSERT_NE(sprite, nullptr) << log.all();
    EXPECT_EQ(sprite->getContentSize().width, 16.0f);
    sprite->setAnchorPoint({0.0f, 0.0f});
    stage.scene().addChild(sprite);
    const std::string shot = folder.file("frame.png");
    ASSERT_TRUE(stage.shoot(shot, 3));
    sprite->setPosition(1.0f, 1.0f);  // drawn again
    ASSERT_TRUE(stage.shoot(shot, 3));
    EXPECT_EQ(log.containing("broken.png"), 1U) << log.all();
    Png png(shot);
    ASSERT_TRUE(png.valid());
    EXPECT_TRUE(sdl2_test::near(png.at(5, 790), {0, 0, 0, 255}));
}

// A picture's own pixels at 1:1, whatever kind of file they come from. On the software renderer
// the offscreen driver gives, each is decoded straight into its texture: RGBA PNGs (which need
// spare rows below to inflate in place), RGB PNGs, palette PNGs with a transparent colour (decoded
// by the general reader) and JPEGs. Every window pixel under the picture must be the file's pixel
// over the black background, as SDL_image reads the file.
struct PictureKind {
    const char* name;
    const char* file;
    std::function<bool(SDL_Surface* pixels, const std::string& path)> save;
    SDL_PixelFormatEnum format;  // the surface the picture is made in
};

// Colours that change from pixel to pixel, with transparent and half-transparent ones among them
// (in a palette picture: index 0, the transparent colour, every third pixel).
SDL_Surface* patterned(int width, int height, SDL_PixelFormatEnum format) {
    if (format == SDL_PIXELFORMAT_INDEX8) {
        SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, format);
        if (made == nullptr) return nullptr;
        std::vector<SDL_Color> colours(256);
        for (int i = 0; i < 256; ++i) {
            colours[static_cast<std::size_t>(i)] = {
                static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 3), 255};
        }
        SDL_SetPaletteColors(made->format->palette, colours.data(), 0, 256);
        for (int y = 0; y < height; ++y) {
            auto* row = static_cast<Uint8*>(made->pixels) + y * made->pitch;
            for (int x = 0; x < width; ++x) {
                row[x] = static_cast<Uint8>((x + y) % 3 == 0 ? 0 : 1 + (x * 7 + y * 5) % 255);
            }
        }
        return made;
    }
    SDL_Surface* made =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (made == nullptr) return nullptr;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<Uint8*>(made->pixels) + y * made->pitch;
        for (int x = 0; x < width; ++x) {
            Uint8* p = row + x * 4;
            p[0] = static_cast<Uint8>(x * 7 + y * 3);
            p[1] = static_cast<Uint8>(255 - y * 11);
            p[2] = static_cast<Uint8>((x * y) % 256);
            p[3] = static_cast<Uint8>((x + y) % 3 == 0 ? 0 : 128 + (x * 5) % 128);
        }
    }
    if (format == SDL_PIXELFORMAT_RGBA32) return made;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(made, format, 0);
    SDL_FreeSurface(made);
    return converted;
}

TEST_F(Sdl2PictureDecoding, EveryKindOfFileShowsExactlyItsOwnPixels) {
    const std::vector<PictureKind> kinds = {
        {"RGBA PNG", "rgba.png",
         [](SDL_Surface* s, const std::string& path) { return IMG_SavePNG(s, path.c_str()) == 0; },
         SDL_PIXELFORMAT_RGBA32},
        {"RGB PNG", "rgb.png",
         [](SDL_Surface* s, const std::string& path) { return IMG_SavePNG(s, path.c_str()) == 0; },
         SDL_PIXELFORMAT_RGB24},
        {"palette PNG with a transparent colour", "palette.png",
         [](SDL_Surface* s, const std::string& path) {
             SDL_SetColorKey(s, SDL_TRUE, 0);
             return IMG_SavePNG(s, path.c_str()) == 0;
         },
         SDL_PIXELFORMAT_INDEX8},
        {"JPEG", "photo.jpg",
         [](SDL_Surface* s, const std::string& path) {
             return IMG_SaveJPG(s, path.c_str(), 90) == 0;
         },
         SDL_PIXELFORMAT_RGB24},
    };
    // Wider than tall and taller than wide, so that spare rows are needed in both directions.
    for (const auto& [width, height] : {std::pair{37, 23}, std::pair{5, 61}}) {
        for (const PictureKind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(width) + " x " +
                         std::to_string(height));
            const std::string path = folder.file(std::to_string(width) + "-" + kind.file);
            SDL_Surface* surface = patterned(width, height, kind.format);
            ASSERT_NE(surface, nullptr) << SDL_GetError();
            ASSERT_TRUE(kind.save(surface, path)) << IMG_GetError();
            SDL_FreeSurface(surface);
            const Png expected(path);
            ASSERT_TRUE(expected.valid());

            Stage stage;
            ASSERT_TRUE(stage.opened());
            auto* sprite = engine::Sprite::create(path);
            ASSERT_NE(sprite, nullptr);
            sprite->setAnchorPoint({0.0f, 0.0f});
            sprite->setPosition(10.0f, 700.0f);  // window x 10.., y 100 - height..
            stage.scene().addChild(sprite);
            const std::string shot = folder.file("frame.png");
            ASSERT_TRUE(stage.shoot(shot));
            const Png frame(shot);
            ASSERT_TRUE(frame.valid());
            const int top = 100 - height;
            int wrong = 0;
            for (int y = -1; y <= height; ++y) {
                for (int x = -1; x <= width; ++x) {
                    SDL_Color want{0, 0, 0, 255};  // around the picture: the background
                    if (x >= 0 && y >= 0 && x < width && y < height) {
                        const SDL_Color file = expected.at(x, y);
                        const auto over = [&file](Uint8 c) {
                            return static_cast<Uint8>(c * file.a / 255);
                        };
                        want = {over(file.r), over(file.g), over(file.b), 255};
                    }
                    if (!sdl2_test::near(frame.at(10 + x, top + y), want) && ++wrong <= 3) {
                        ADD_FAILURE()
                            << "pixel (" << x << ", " << y
                            << "): " << sdl2_test::near(frame.at(10 + x, top + y), want).message();
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace

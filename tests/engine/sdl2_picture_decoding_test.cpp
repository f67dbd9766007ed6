// Pictures on the SDL2 backend are sized from their file's header and decoded when first drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace

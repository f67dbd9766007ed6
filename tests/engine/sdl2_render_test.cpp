// Frames rendered by the SDL2 backend offscreen, checked pixel by pixel on the saved PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprite.h"
#include "engine/widgets.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::Fill;
using sdl2_test::near;
using sdl2_test::Png;
using sdl2_test::Stage;
using sdl2_test::TempFolder;

constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kRed{255, 0, 0, 255};
constexpr SDL_Color kBlue{0, 0, 255, 255};
constexpr SDL_Color kGreen{0, 255, 0, 255};

struct Probe {
    // Shown with the position when the probe fails, to tell which part of the picture is wrong.
    const char* what;
    int x;  // window pixel, top-left origin
    int y;
    SDL_Color expected;
};

void expectProbes(const Png& png, const std::vector<Probe>& probes) {
    // Keeps the loop from reading pixels of a picture that did not load. It leaves only this
    // helper, and the calling test goes on.
    ASSERT_TRUE(png.valid());
    for (const Probe& probe : probes) {
        // EXPECT rather than ASSERT, so one run reports each wrong probe and not just the first.
        EXPECT_TRUE(near(png.at(probe.x, probe.y), probe.expected))
            << probe.what << " at (" << probe.x << ", " << probe.y << ")";
    }
}

class Sdl2Render : public ::testing::Test {
  protected:
    // The member paths are ready by the time SetUp runs. The pictures are written here, before a
    // test creates its sprites, because a sprite is made from a file that must already exist.
    void SetUp() override {
        sdl2_test::useOffscreenDrivers();
        // 40 x 20: red left half, blue right half.
        sdl2_test::writePicture(halves, 40, 20,
                                {Fill{{0, 0, 20, 20}, kRed}, Fill{{20, 0, 20, 20}, kBlue}});
        sdl2_test::writePicture(white, 20, 20, {Fill{{0, 0, 20, 20}, kWhite}});
    }
    // Has to stay the first member, since the three paths below are built from it.
    TempFolder folder;
    const std::string halves = folder.file("halves.png");
    const std::string white = folder.file("white.png");
    const std::string shot = folder.file("frame.png");
};

// 480 x 800 window: one design point per pixel, window row = 800 - design y.
TEST_F(Sdl2Render, SpritesShowTurnedClockwiseHalfTransparentAndTinted) {
    Stage stage;
    ASSERT_TRUE(stage.opened());
    auto* turned = engine::Sprite::create(halves);
    ASSERT_NE(turned, nullptr);
    turned->setAnchorPoint({0.5f, 0.5f});
    turned->setPosition(240.0f, 400.0f);
    // The 40 x 20 picture becomes 20 wide and 40 high, covering about columns 230..249 and rows
    // 380..419. Columns 226 and 254 would lie inside the unturned sprite, so black there shows
    // that the shape was turned and not only its colours.
    turned->setRotation(90.0f);
    stage.scene().addChild(turned);

    auto* faded = engine::Sprite::create(white);
    faded->setAnchorPoint({0.0f, 0.0f});
    faded->setPosition(100.0f, 100.0f);  // window x 100..119, y 680..699
    // White at opacity 128 over black leaves 255 * 128 / 255 = 128 in each channel.
    faded->setOpacity(128);
    stage.scene().addChild(faded);

    auto* tinted = engine::Sprite::create(white);
    tinted->setAnchorPoint({0.0f, 0.0f});
    tinted->setPosition(300.0f, 100.0f);
    // The tint multiplies the picture's colours, so white keeps only its green channel.
    tinted->setColor({0, 255, 0});
    stage.scene().addChild(tinted);

    // The same picture without rotation serves as the control: red on the left and blue on the
    // right show which half is which before turning.
    auto* plain = engine::Sprite::create(halves);
    plain->setAnchorPoint({0.5f, 0.5f});
    plain->setPosition(240.0f, 600.0f);  // window x 220..259, y 190..209
    stage.scene().addChild(plain);

    ASSERT_TRUE(stage.shoot(shot));
    Png png(shot);
    expectProbes(png,
                 {
                     // Turned a quarter clockwise around its centre, the left (red) half is on top.
                     {"turned sprite, upper half", 240, 390, kRed},
                     {"turned sprite, lower half", 240, 409, kBlue},
                     {"left of the turned sprite", 226, 400, kBlack},
                     {"right of the turned sprite", 254, 400, kBlack},
                     {"above the turned sprite", 240, 377, kBlack},
                     {"unturned sprite, left half", 225, 200, kRed},
                     {"unturned sprite, right half", 255, 200, kBlue},
                     {"half-transparent white over black", 110, 690, SDL_Color{128, 128, 128, 255}},
                     {"green-tinted white", 310, 690, kGreen},
                     {"beside the tinted sprite", 330, 690, kBlack},
                 });
}

TEST_F(Sdl2Render, TextIsDrawnInItsColour) {
    Stage stage;
    // The accented letters and the opening question mark take more than one byte each in UTF-8, so
    // the text goes beyond plain ASCII.
    auto* text = engine::Text::create("Ñandú ¿Qué?", TRELLINE_TEST_FONT, 48.0f);
    text->setPosition(240.0f, 400.0f);
    text->setTextColor({255, 0, 0, 255});
    stage.scene().addChild(text);
    ASSERT_TRUE(stage.shoot(shot));
    Png png(shot);
    ASSERT_TRUE(png.valid());
    int red = 0;
    int other = 0;
    // The band covers the whole window width and 60 rows on either side of the text's centre at
    // row 400.
    for (int y = 340; y < 460; ++y) {
        for (int x = 0; x < 480; ++x) {
            const SDL_Color c = png.at(x, y);
            // Only nearly full red counts as a letter. A smoothed edge such as (120, 0, 0) counts
            // in neither total, and neither does the black background.
            if (c.r > 200 && c.g < 40 && c.b < 40) ++red;
            // Any noticeable green or blue counts here, so text drawn in white or another colour
            // is caught even where its red is high.
            if (c.g > 40 || c.b > 40) ++other;
        }
    }
    EXPECT_GT(red, 200) << "the letters are red";
    EXPECT_EQ(other, 0) << "nothing but red and its blend into black";
}

// The design area, white, in a square window: scale 1.25, 600 x 1000 pixels from x = 200.
const std::vector<Probe> kSquareLetterbox{
    {"left strip, edge", 199, 500, kBlack},
    {"left strip", 0, 0, kBlack},
    {"content, left edge", 200, 500, kWhite},
    {"content, centre", 500, 500, kWhite},
    {"content, top", 500, 0, kWhite},
    {"content, bottom", 500, 999, kWhite},
    {"content, right edge", 799, 500, kWhite},
    {"right strip, edge", 800, 500, kBlack},
    {"right strip", 999, 999, kBlack},
    // A red layer left of the design area stays out of the strip.
    {"left strip where a node lies outside", 100, 990, kBlack},
};

void fillDesignAreaWhite(Stage& stage) {
    stage.scene().addChild(engine::ColorLayer::create({255, 255, 255, 255}));
    auto* outside = engine::ColorLayer::create({255, 0, 0, 255}, 200.0f, 100.0f);
    // The layer spans design x -200..0 and y 0..100. At scale 1.25 and offset 200 that would be
    // columns -50..199 and rows 875..999, so the strip probe at (100, 990) lies where it would
    // show if drawing were not cut off at the design area.
    outside->setPosition(-200.0f, 0.0f);
    stage.scene().addChild(outside);
}

TEST_F(Sdl2Render, LetterboxKeepsTheDesignAreaInASquareWindow) {
    Stage stage(1000, 1000);
    ASSERT_TRUE(stage.opened());
    fillDesignAreaWhite(stage);
    ASSERT_TRUE(stage.shoot(shot));
    Png png(shot);
    // The probes are positions in a 1000 x 1000 picture, so the size is settled before they are
    // read.
    ASSERT_EQ(png.width(), 1000);
    ASSERT_EQ(png.height(), 1000);
    expectProbes(png, kSquareLetterbox);
}

TEST_F(Sdl2Render, LetterboxFollowsAResize) {
    Stage stage(480, 800);
    fillDesignAreaWhite(stage);
    // One frame is drawn at the old size first, so the resize has to replace a letterbox already
    // in use rather than set up the first one.
    stage.director().stepFrames(1);
    stage.backend().setWindowSize(1000, 1000);
    ASSERT_TRUE(stage.shoot(shot, 2));
    Png png(shot);
    ASSERT_EQ(png.width(), 1000);
    ASSERT_EQ(png.height(), 1000);
    // The same probes as for a window opened at this size: a resized window must end up with the
    // same picture.
    expectProbes(png, kSquareLetterbox);
}

TEST_F(Sdl2Render, ScreenshotBeforeAnyFrameFailsWithALogLine) {
    sdl2_test::LogCapture log;
    Stage stage;
    // No frame has been stepped yet, so there is no picture to save; the call has to report that
    // by returning false.
    EXPECT_FALSE(stage.backend().saveScreenshot(shot));
    EXPECT_EQ(log.containing("nothing has been shown yet"), 1U) << log.all();
}

TEST_F(Sdl2Render, ScreenshotToAnUnwritablePlaceFailsWithALogLine) {
    sdl2_test::LogCapture log;
    Stage stage;
    // The parent folders do not exist, and saving must not count on them being created: it returns
    // false and logs a single line.
    EXPECT_FALSE(stage.shoot(folder.file("no/such/folder/frame.png")));
    EXPECT_EQ(log.containing("cannot write"), 1U) << log.all();
}

}  // namespace

// The SDL2 backend under draw-skipping: a still scene is presented once and its saved frame is
// still the scene; a change, a resize or an uncovered window presents again.
#include <gtest/gtest.h>

#include <string>

#include "engine/sprite.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::near;
using sdl2_test::Png;
using sdl2_test::Stage;
using sdl2_test::TempFolder;

constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr SDL_Color kRed{255, 0, 0, 255};

// A red square of 100 points at design (0, 0): window pixels (0..99, 700..799) at 480 x 800.
engine::ColorLayer* addSquare(Stage& stage) {
    engine::ColorLayer* square = engine::ColorLayer::create({255, 0, 0, 255}, 100.0f, 100.0f);
    stage.scene().addChild(square);
    return square;
}

class Sdl2DrawSkipping : public ::testing::Test {
  protected:
    TempFolder folder;
    // Built from folder, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string shot = folder.file("frame.png");
};

TEST_F(Sdl2DrawSkipping, AStillSceneIsPresentedOnceAndItsSavedFrameShowsIt) {
    Stage stage;
    ASSERT_TRUE(stage.opened());
    addSquare(stage);
    ASSERT_TRUE(stage.shoot(shot, 30));
    // The scene does not change over the 30 frames, so the first one presents it and the other 29
    // add nothing to the count.
    EXPECT_EQ(stage.backend().presentedFrames(), 1u);
    Png png(shot);
    ASSERT_TRUE(png.valid());
    // The square covers columns 0..99, so x = 50 is inside it and x = 150 lies past its right
    // edge.
    EXPECT_TRUE(near(png.at(50, 750), kRed));
    EXPECT_TRUE(near(png.at(150, 750), kBlack));
}

TEST_F(Sdl2DrawSkipping, AChangeIsPresentedInTheNextFrame) {
    Stage stage;
    ASSERT_TRUE(stage.opened());
    engine::ColorLayer* square = addSquare(stage);
    // These frames present the original scene once, so the count stands at 1 before the move and
    // must be exactly 2 after it.
    stage.director().stepFrames(5);
    // A move by the square's own width puts it on columns 100..199, which swaps the colours
    // expected at the two probes.
    square->setPosition(100.0f, 0.0f);
    ASSERT_TRUE(stage.shoot(shot, 5));
    EXPECT_EQ(stage.backend().presentedFrames(), 2u);
    Png png(shot);
    ASSERT_TRUE(png.valid());
    EXPECT_TRUE(near(png.at(50, 750), kBlack));
    EXPECT_TRUE(near(png.at(150, 750), kRed));
}

TEST_F(Sdl2DrawSkipping, AResizedWindowIsDrawnAgainAtItsNewSize) {
    Stage stage;
    ASSERT_TRUE(stage.opened());
    addSquare(stage);
    stage.director().stepFrames(5);
    // Half of 480 x 800 in both directions, so the scale is 0.5 and the square shrinks to columns
    // 0..49 and rows 350..399. The probe at (25, 375) is its middle and (75, 375) is beside it.
    stage.backend().setWindowSize(240, 400);
    // The resize alone marks the picture as out of date; the flag stays up until a frame has been
    // presented at the new size.
    EXPECT_TRUE(stage.backend().needsRedraw());
    ASSERT_TRUE(stage.shoot(shot, 5));
    EXPECT_FALSE(stage.backend().needsRedraw());
    EXPECT_EQ(stage.backend().presentedFrames(), 2u);
    Png png(shot);
    ASSERT_TRUE(png.valid());
    ASSERT_EQ(png.width(), 240);
    EXPECT_TRUE(near(png.at(25, 375), kRed));  // half the design scale
    EXPECT_TRUE(near(png.at(75, 375), kBlack));
}

TEST_F(Sdl2DrawSkipping, AnUncoveredWindowIsPresentedAgain) {
    Stage stage;
    ASSERT_TRUE(stage.opened());
    addSquare(stage);
    stage.director().stepFrames(5);
    // Nothing in the scene changes in this test, so the second presentation can only come from
    // this event.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    stage.director().stepFrames(5);
    EXPECT_EQ(stage.backend().presentedFrames(), 2u);
}

}  // namespace

// The show-all fit of the design area into a window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/backend.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::Viewport;

// Checks how a design area is fitted whole into a window: one scale for both axes, the smaller of
// the two ratios, with the space left over split evenly into offsets. The first group checks scale
// and offsets for several window sizes. The second sends points both ways through one fixed
// window, where y also flips, because window pixels count down from the top and design points up
// from the bottom.
struct FitCase {
    std::string name;
    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
    Size design;
    Size window;
    float scale;
    float offsetX;
    float offsetY;
};

class ShowAll : public ::testing::TestWithParam<FitCase> {};

TEST_P(ShowAll, ScalesUniformlyToFitAndCentresTheDesignArea) {
    const Viewport view = Viewport::showAll(GetParam().design, GetParam().window);
    EXPECT_NEAR(view.scale, GetParam().scale, 1e-4f);
    EXPECT_NEAR(view.offsetX, GetParam().offsetX, 1e-3f);
    EXPECT_NEAR(view.offsetY, GetParam().offsetY, 1e-3f);
}

// Landscape: the ratios are 1920 / 480 = 4 and 1080 / 800 = 1.35, so 1.35 is used; the area is 648
// wide and (1920 - 648) / 2 = 636 is left on either side. A window without any area gives scale 1,
// not 0.
INSTANTIATE_TEST_SUITE_P(
    Windows, ShowAll,
    ::testing::Values(
        FitCase{"SquareWindowLeavesSideStrips", {480, 800}, {1000, 1000}, 1.25f, 200.0f, 0.0f},
        FitCase{"ExactSize", {480, 800}, {480, 800}, 1.0f, 0.0f, 0.0f},
        FitCase{"TallWindowLeavesTopAndBottomStrips", {480, 800}, {480, 1000}, 1.0f, 0.0f, 100.0f},
        FitCase{"HalfSize", {480, 800}, {240, 400}, 0.5f, 0.0f, 0.0f},
        FitCase{"Landscape", {480, 800}, {1920, 1080}, 1.35f, 636.0f, 0.0f},
        FitCase{"MinimisedWindowMapsOneToOne", {480, 800}, {0, 0}, 1.0f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return param.param.name; });

struct PointCase {
    std::string name;
    friend void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }
    Vec2 windowPixel;
    Vec2 designPoint;
};

class ShowAllPoints : public ::testing::TestWithParam<PointCase> {};

TEST_P(ShowAllPoints, MapWindowPixelsToDesignPointsWithTheOriginBottomLeft) {
    // This window gives scale 1.25 and a strip of 200 pixels at the left.
    const Viewport view = Viewport::showAll({480, 800}, {1000, 1000});
    const Vec2 design = view.toDesign(GetParam().windowPixel);
    EXPECT_NEAR(design.x, GetParam().designPoint.x, 1e-3f);
    EXPECT_NEAR(design.y, GetParam().designPoint.y, 1e-3f);
    const Vec2 pixel = view.toWindow(GetParam().designPoint);
    EXPECT_NEAR(pixel.x, GetParam().windowPixel.x, 1e-3f);
    EXPECT_NEAR(pixel.y, GetParam().windowPixel.y, 1e-3f);
}

// LeftStripIsOutside: x is (100 - 200) / 1.25 = -80 and y is 800 - 500 / 1.25 = 400. Points in the
// strips are not clamped to the area.
INSTANTIATE_TEST_SUITE_P(Points, ShowAllPoints,
                         ::testing::Values(PointCase{"TopLeftOfTheArea", {200, 0}, {0, 800}},
                                           PointCase{"BottomRightOfTheArea", {800, 1000}, {480, 0}},
                                           PointCase{"Centre", {500, 500}, {240, 400}},
                                           PointCase{"LeftStripIsOutside", {100, 500}, {-80, 400}}),
                         [](const ::testing::TestParamInfo<PointCase>& param) {
                             return param.param.name;
                         });

}  // namespace

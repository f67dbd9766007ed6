// The application's drawing-surface attributes reach SDL before the window is made.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "sdl2_test_support.h"

namespace {

// Checks that the drawing-surface values an application returns from surfaceAttributes() are the
// ones the SDL2 backend works with. Each SurfaceCase is handed to a SurfaceApp, a director opens a
// real offscreen window for that application, and the backend's log line is searched for the text
// expected for those values.
class SurfaceApp : public sdl2_test::RecordingApp {
  public:
    explicit SurfaceApp(engine::SurfaceAttributes surface) : surface_(surface) {}
    engine::SurfaceAttributes surfaceAttributes() const override { return surface_; }

  private:
    engine::SurfaceAttributes surface_;
};

struct SurfaceCase {
    const char* name;
    engine::SurfaceAttributes surface;
    const char* logged;
    friend void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }
};

class Sdl2Surface : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(Sdl2Surface, TheWindowIsAskedForTheApplicationsAttributes) {
    sdl2_test::useOffscreenDrivers();
    SurfaceApp app(GetParam().surface);
    // The capture starts before the backend exists, so no line logged while the window is being
    // made is missed.
    sdl2_test::LogCapture log;
    engine::Director director(std::make_unique<engine::Sdl2Backend>());
    director.setApplication(&app);
    ASSERT_TRUE(director.createView({"Trelline test", 480, 800})) << log.all();
    EXPECT_EQ(log.containing(GetParam().logged), 1u) << log.all();
}

// The second case differs from the defaults in all seven values, for example depth 16 instead of
// 24, so an attribute that was ignored would change the logged text.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Sdl2Surface,
    ::testing::Values(
        SurfaceCase{"Defaults",
                    {},
                    "drawing surface: red 8, green 8, blue 8, alpha 8, depth 24, stencil 8 bits, "
                    "no multisampling"},
        SurfaceCase{"SmallerWithMultisampling",
                    {5, 6, 5, 0, 16, 1, 4},
                    "drawing surface: red 5, green 6, blue 5, alpha 0, depth 16, stencil 1 bits, "
                    "4 samples per pixel"}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

// The headless backend: a clock that moves only with frames, queued input, the kept frame, real
// picture sizes and text measures without any device.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core_test_support.h"
#include "engine/application.h"
#include "engine/headless_backend.h"

namespace {

using core_test::DirectorTest;

class Headless : public DirectorTest {};

TEST_F(Headless, TheClockMovesOnlyWhenFramesAreStepped) {
    const double start = backend().now();
    director().runFrame(1.0);  // a frame given its time does not move the clock either
    // Compared exactly, since the clock must not have been touched. The later checks allow for
    // rounding because they compare sums of fractions.
    EXPECT_EQ(backend().now(), start);
    // Each stepped frame moves the clock by 1/60 s, so two add 2/60; sleepFor() then adds its half
    // second without a frame.
    director().stepFrames(2);
    EXPECT_DOUBLE_EQ(backend().now(), start + 2.0 / 60.0);
    backend().sleepFor(0.5);
    EXPECT_DOUBLE_EQ(backend().now(), start + 2.0 / 60.0 + 0.5);
}

TEST_F(Headless, QueuedInputArrivesAtTheNextFramesInputStep) {
    engine::Scene* scene = runScene();
    int began = 0;
    engine::TouchListener* listener = engine::TouchListener::create();
    // Counts the call and always answers true, as the counter is already above zero when compared.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++began > 0; };
    director().getEventDispatcher().addListenerWithSceneGraphPriority(listener, scene);
    backend().tap({240, 400});
    EXPECT_EQ(began, 0);
    director().stepFrames(1);
    EXPECT_EQ(began, 1);
    // A second frame with no new input shows that the queue was emptied and the tap is not
    // delivered again.
    director().stepFrames(1);
    EXPECT_EQ(began, 1);
}

TEST_F(Headless, OpeningTheWindowSetsItsSizeInPixels) {
    EXPECT_FALSE(backend().hasWindow());
    ASSERT_TRUE(backend().openWindow({"Trelline", 480, 800, 2.0f}));
    EXPECT_TRUE(backend().hasWindow());
    // Pixels are the window's size times its zoom: 480 x 2 = 960 and 800 x 2 = 1600.
    EXPECT_EQ(backend().windowSize(), (engine::Size{960, 1600}));
    core_test::LogCapture logs;
    // A width of zero is refused with false and one log line. The capture starts after the first
    // window, so nothing logged while opening that one is counted.
    EXPECT_FALSE(backend().openWindow({"Trelline", 0, 800, 1.0f}));
    EXPECT_EQ(logs.lines().size(), 1u);
}

// An application that asks for a drawing surface of its own.
class SurfaceApp : public engine::Application {
  public:
    explicit SurfaceApp(engine::SurfaceAttributes surface) : surface_(surface) {}
    engine::SurfaceAttributes surfaceAttributes() const override { return surface_; }
    bool onLaunched() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}

  private:
    engine::SurfaceAttributes surface_;
};

constexpr engine::SurfaceAttributes kAsked{5, 6, 5, 0, 16, 1, 4};

TEST_F(Headless, TheWindowIsOpenedWithTheRunningApplicationsSurfaceAttributes) {
    EXPECT_FALSE(backend().openedWindow().has_value());
    // The application is never handed to the director. Constructing it is enough for createView()
    // to find it and ask for its surface.
    SurfaceApp app(kAsked);
    ASSERT_TRUE(director().createView({"Trelline", 320, 480, 1.5f}));
    ASSERT_TRUE(backend().openedWindow().has_value());
    // Refers to the record kept inside the backend, so it should not be used after another window
    // is opened.
    const engine::WindowSpec& opened = *backend().openedWindow();
    EXPECT_EQ(opened.title, "Trelline");
    EXPECT_EQ(opened.width, 320);
    EXPECT_EQ(opened.height, 480);
    EXPECT_EQ(opened.zoom, 1.5f);
    EXPECT_EQ(opened.surface, kAsked);
}

TEST_F(Headless, TheDirectorsOwnApplicationComesBeforeTheNewestOne) {
    SurfaceApp own(kAsked);
    // Constructed last, so it would be the one picked if the director had not been given its own.
    // The director gets a plain address, so `own` must stay alive while the view is created.
    SurfaceApp newer(engine::SurfaceAttributes{8, 8, 8, 8, 24, 8, 2});
    director().setApplication(&own);
    ASSERT_TRUE(director().createView({"Trelline", 480, 800}));
    EXPECT_EQ(backend().openedWindow()->surface, kAsked);
}

TEST_F(Headless, WithoutAnApplicationTheSpecsOwnSurfaceIsKept) {
    // A precondition: an application left over from elsewhere would replace the surface that this
    // test sets in the spec.
    ASSERT_EQ(engine::Application::getInstance(), nullptr);
    engine::WindowSpec spec("Trelline", 480, 800);
    spec.surface.multisampling = 8;
    ASSERT_TRUE(director().createView(spec));
    EXPECT_EQ(backend().openedWindow()->surface.multisampling, 8);
    // Only multisampling was changed above; the depth must still be the spec's default of 24.
    EXPECT_EQ(backend().openedWindow()->surface.depth, 24);
}

TEST_F(Headless, PicturesAreDecodedForTheirSizeOnceAndForgottenWhenReleased) {
    const auto info = backend().loadPicture(TRELLINE_TEST_PICTURE);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width, 320);
    EXPECT_EQ(info->height, 224);
    // Loading the same path again succeeds but adds no second entry. One release is then enough to
    // forget it, so loads are not counted against releases.
    EXPECT_TRUE(backend().loadPicture(TRELLINE_TEST_PICTURE).has_value());
    EXPECT_EQ(backend().loadedPictureCount(), 1u);
    backend().releasePicture(TRELLINE_TEST_PICTURE);
    EXPECT_EQ(backend().loadedPictureCount(), 0u);
}

struct UnreadableCase {
    std::string name;
    friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
    std::string path;
};

class UnreadablePicture : public Headless, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadablePicture, GivesNothing) {
    EXPECT_FALSE(backend().loadPicture(GetParam().path).has_value());
    // A failed load must leave no entry behind, or the count would include pictures that were
    // never read.
    EXPECT_EQ(backend().loadedPictureCount(), 0u);
}

// Covers a path with no file and a file that exists but holds a font, so that both opening and
// decoding can fail.
INSTANTIATE_TEST_SUITE_P(Files, UnreadablePicture,
                         ::testing::Values(UnreadableCase{"Missing", "/nonexistent/picture.png"},
                                           UnreadableCase{"NotAPicture", TRELLINE_TEST_FONT},
                                           UnreadableCase{"Empty", ""}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                             return param.param.name;
                         });

TEST_F(Headless, TextIsMeasuredWithTheRealFont) {
    const engine::Size one = backend().measureText(TRELLINE_TEST_FONT, 24, "Searching");
    const engine::Size two =
        backend().measureText(TRELLINE_TEST_FONT, 24, "Searching for a player...");
    const engine::Size big = backend().measureText(TRELLINE_TEST_FONT, 48, "Searching");
    EXPECT_GT(one.width, 0.0f);
    EXPECT_GT(two.width, one.width);
    // Doubling the font size should double the width; the tolerance of a tenth leaves room for
    // rounding of the glyph widths.
    EXPECT_NEAR(big.width, 2.0f * one.width, 0.1f * one.width);
    EXPECT_GT(one.height, 20.0f);
    // Proportional: an "i" is narrower than an "M", which the estimate could not tell.
    EXPECT_LT(backend().measureText(TRELLINE_TEST_FONT, 24, "iiii").width,
              backend().measureText(TRELLINE_TEST_FONT, 24, "MMMM").width);
}

TEST_F(Headless, AMissingFontGivesAnEstimateAndOneLogLine) {
    core_test::LogCapture logs;
    const engine::Size size = backend().measureText("/nonexistent/font.ttf", 20, "año");
    // Characters are counted, not bytes: "ñ" takes two bytes in UTF-8. So the width is 3 x 0.5 x
    // 20 = 30 and the height 1.2 x 20 = 24.
    EXPECT_EQ(size, (engine::Size{30, 24}));  // three characters, half an em each; 1.2 em high
    // Another size and text but the same missing font, which must not be logged a second time.
    backend().measureText("/nonexistent/font.ttf", 30, "again");
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(Headless, AudioCallsAreRecordedInOrder) {
    engine::Audio& audio = director().getAudio();
    audio.setEffectsVolume(0.5f);
    audio.preloadEffect("a.mp3");
    audio.playEffect("a.mp3");
    audio.unloadEffect("a.mp3");
    const auto& calls = backend().recordingAudio().calls();
    // Asserted before indexing, so a missing call ends the test instead of reading past the end.
    // Setting the volume counts as a call too, which makes four.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, engine::RecordingAudio::Call::Kind::Volume);
    EXPECT_EQ(calls[1].kind, engine::RecordingAudio::Call::Kind::Preload);
    EXPECT_EQ(calls[2].kind, engine::RecordingAudio::Call::Kind::Play);
    EXPECT_EQ(calls[3].kind, engine::RecordingAudio::Call::Kind::Unload);
    EXPECT_EQ(calls[2].file, "a.mp3");
}

}  // namespace

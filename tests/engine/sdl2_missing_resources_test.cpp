// Missing or unreadable pictures, fonts and sounds: one clear log line each, and no crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "sdl2_test_support.h"

namespace {

using sdl2_test::LogCapture;
using sdl2_test::Png;
using sdl2_test::Stage;
using sdl2_test::TempFolder;

// Gives the backend pictures, fonts and sounds that are absent, hold plain text or are deleted
// after loading, then checks the result and how many log lines mention them. Picture and sound
// tests call a backend directly, while the sprite and text tests draw through a Stage and read the
// saved frame or the title's size. Files are made in, or left absent from, the fixture's temporary
// folder.
class Sdl2MissingResources : public ::testing::Test {
  protected:
    sdl2_test::OffscreenDrivers drivers;
    TempFolder folder;
};

TEST_F(Sdl2MissingResources, MissingPictureIsLoggedOnceAndNotLoaded) {
    // Built before the backend and destroyed after it, so lines logged while the backend starts or
    // closes are counted too.
    LogCapture log;
    engine::Sdl2Backend backend;
    const std::string missing = folder.file("missing.png");
    EXPECT_FALSE(backend.loadPicture(missing).has_value());
    // The second attempt must fail as well but add no line: two calls, one mention of the file.
    EXPECT_FALSE(backend.loadPicture(missing).has_value());
    EXPECT_EQ(log.containing("missing.png"), 1U) << log.all();
}

TEST_F(Sdl2MissingResources, FileThatIsNotAPictureIsLoggedAndNotLoaded) {
    LogCapture log;
    engine::Sdl2Backend backend;
    const std::string bogus = folder.file("bogus.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(bogus) << "not a picture";
    EXPECT_FALSE(backend.loadPicture(bogus).has_value());
    EXPECT_EQ(log.containing("bogus.png"), 1U) << log.all();
}

TEST_F(Sdl2MissingResources, PictureRemovedAfterLoadingIsStillDrawnFromMemory) {
    const std::string file = folder.file("white.png");
    sdl2_test::writePicture(file, 10, 10, {{{0, 0, 10, 10}, {255, 255, 255, 255}}});
    Stage stage;
    auto* sprite = engine::Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    // With its corner as anchor and no position set, the 10 by 10 picture fills the bottom left of
    // the stage. Frame rows count from the top, so in a frame 800 high it covers rows 790 to 799,
    // and (5, 795) falls inside it.
    sprite->setAnchorPoint({0.0f, 0.0f});
    stage.scene().addChild(sprite);
    // Deleted after create but before the first shot, so drawing cannot go back to the file.
    std::filesystem::remove(file);
    ASSERT_TRUE(stage.shoot(folder.file("frame.png")));
    Png png(folder.file("frame.png"));
    EXPECT_TRUE(sdl2_test::near(png.at(5, 795), {255, 255, 255, 255}));
}

TEST_F(Sdl2MissingResources, MissingFontFallsBackToTheDefaultFaceWithOneLogLine) {
    LogCapture log;
    Stage stage;
    auto* text = engine::Text::create("Hola", folder.file("missing.ttf"), 40.0f);
    text->setPosition(240.0f, 400.0f);
    stage.scene().addChild(text);
    ASSERT_TRUE(stage.shoot(folder.file("frame.png"), 3));
    Png png(folder.file("frame.png"));
    int lit = 0;
    // A box of 180 by 60 pixels centred on the text's position; design height 400 is also row 400
    // in a frame 800 high.
    for (int y = 370; y < 430; ++y) {
        for (int x = 150; x < 330; ++x) lit += png.at(x, y).r > 128 ? 1 : 0;
    }
    EXPECT_GT(lit, 50) << "drawn in the default face";
    EXPECT_GE(log.containing("missing.ttf"), 1U) << log.all();
    // A line for each of the three frames would exceed this limit of two.
    EXPECT_LE(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 2U)
        << "not once a frame:\n"
        << log.all();
}

TEST_F(Sdl2MissingResources, NoUsableFontAtAllShowsNoTextAndKeepsRunning) {
    LogCapture log;
    engine::Sdl2Options options;
    // Never written, so both the text's own font and the fallback fail to load.
    options.defaultFont = folder.file("no-default.ttf");
    Stage stage(480, 800, options);
    auto* text = engine::Text::create("Hola", folder.file("missing.ttf"), 40.0f);
    stage.scene().addChild(text);
    ASSERT_TRUE(stage.shoot(folder.file("frame.png"), 5));
    EXPECT_GE(log.containing("no-default.ttf"), 1U) << log.all();
    EXPECT_LE(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 4U)
        << "not once a frame:\n"
        << log.all();
}

// A text is measured in what it ends up showing: a title given its words before its font never
// asks for the default face, so a missing one goes unnoticed, and the title still has its size.
TEST_F(Sdl2MissingResources, TitleSetUpInStepsIsMeasuredOnlyInItsOwnFont) {
    LogCapture log;
    engine::Sdl2Options options;
    options.defaultFont = folder.file("no-default.ttf");
    Stage stage(480, 800, options);
    auto* button = engine::Button::create();
    button->setTitleText("1 Player");
    // Must stay after setTitleText: the case under test is a title that has words while its font
    // is still unnamed.
    button->setTitleFontName(TRELLINE_TEST_FONT);
    button->setTitleFontSize(40.0f);
    button->setPosition(240, 400);
    stage.scene().addChild(button);
    ASSERT_TRUE(stage.shoot(folder.file("frame.png"), 1));
    EXPECT_EQ(log.containing("no-default.ttf"), 0U) << log.all();
    EXPECT_GT(button->getTitleRenderer()->getContentSize().width, 40.0f);
}

TEST_F(Sdl2MissingResources, MissingSoundIsLoggedOnceAndPlaysNothing) {
    LogCapture log;
    engine::Sdl2Backend backend;
    EXPECT_EQ(backend.audio().playEffect("no-such-sound.mp3"), 0U);
    backend.audio().preloadEffect("no-such-sound.mp3");
    // The first play already logged the failure; neither the preload nor this second play may log
    // it again.
    EXPECT_EQ(backend.audio().playEffect("no-such-sound.mp3"), 0U);
    EXPECT_EQ(log.containing("no-such-sound.mp3"), 1U) << log.all();
}

TEST_F(Sdl2MissingResources, SoundFileThatIsNotAudioIsLoggedAndPlaysNothing) {
    LogCapture log;
    engine::Sdl2Backend backend;
    const std::string bogus = folder.file("bogus.mp3");
    std::ofstream(bogus) << "not a sound";
    // Unlike the missing sound, this file exists and can be read, so the failure comes from its
    // contents.
    EXPECT_EQ(backend.audio().playEffect(bogus), 0U);
    EXPECT_EQ(log.containing("bogus.mp3"), 1U) << log.all();
}

}  // namespace

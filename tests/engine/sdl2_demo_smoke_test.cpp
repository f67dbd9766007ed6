// The engine demo as a separate process: it renders offscreen and saves a real frame.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "sdl2_test_support.h"

namespace {

using sdl2_test::Png;
using sdl2_test::TempFolder;

// Runs the demo with `arguments` in a shell, its output into `logFile`; returns the exit status.
int runDemo(const std::string& arguments, const std::string& logFile) {
    // The quotes keep paths with spaces in one piece. The order of the redirections matters:
    // standard error is sent where standard output already points, so both end up in the log.
    const std::string command =
        std::string("'") + TRELLINE_ENGINE_DEMO + "' " + arguments + " > '" + logFile + "' 2>&1";
    // std::system returns a wait status, not an exit code, so the code has to be unpacked from it.
    // The -1 below stands for a shell that did not exit normally.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives an empty string when the file cannot be opened, so it can be used in a failure message
// even if the demo wrote no log.
std::string readAll(const std::string& file) {
    std::string text;
    if (FILE* in = std::fopen(file.c_str(), "r")) {
        // Filled again and again until a read returns 0. Each piece is appended by its length, as
        // the buffer has no terminating zero.
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

TEST(Sdl2DemoSmoke, SixtyFramesOffscreenGiveAPictureThatIsNotBlank) {
    TempFolder folder;
    const std::string shot = folder.file("out.png");
    const std::string log = folder.file("demo.log");
    // The demo's own output becomes the failure message, as the test cannot see the other process
    // in any other way.
    ASSERT_EQ(runDemo("--screenshot '" + shot + "' --frames 60", log), 0) << readAll(log);
    ASSERT_TRUE(std::filesystem::exists(shot));
    Png png(shot);
    ASSERT_TRUE(png.valid());
    EXPECT_EQ(png.width(), 480);
    EXPECT_EQ(png.height(), 800);
    std::set<std::uint32_t> colours;
    // Every fourth pixel both ways is enough to count colours: 120 by 200 samples in place of
    // 384,000 pixels.
    for (int y = 0; y < png.height(); y += 4) {
        for (int x = 0; x < png.width(); x += 4) {
            const SDL_Color c = png.at(x, y);
            // Packs red, green and blue into one number so that the set can tell colours apart:
            // 255, 128, 0 becomes 0xFF8000. Alpha is left out.
            colours.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
        }
    }
    EXPECT_GT(colours.size(), 20U) << "sprites, texts and the background all show";
    // An exit status of 0 does not rule out errors that were logged along the way.
    EXPECT_EQ(readAll(log).find("[error]"), std::string::npos) << readAll(log);
}

struct BadArguments {
    const char* name;
    const char* arguments;
    // A part of the expected message, not the whole of it.
    const char* message;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }
};

class Sdl2DemoArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(Sdl2DemoArguments, MalformedOptionIsAClearErrorAndNothingRuns) {
    TempFolder folder;
    const std::string log = folder.file("demo.log");
    // Bad arguments exit with 2, which differs from the 0 of a good run and the -1 of runDemo.
    EXPECT_EQ(runDemo(GetParam().arguments, log), 2);
    EXPECT_NE(readAll(log).find(GetParam().message), std::string::npos) << readAll(log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sdl2DemoArguments,
    ::testing::Values(BadArguments{"FramesNotANumber", "--frames many", "--frames expects"},
                      BadArguments{"FramesZero", "--frames 0", "--frames expects"},
                      BadArguments{"ScreenshotWithoutFile", "--screenshot", "needs a value"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Sdl2DemoSmoke, AMalformedInputScriptIsNamedOnStandardErrorAndNothingRuns) {
    TempFolder folder;
    const std::string script = folder.file("play.txt");
    const std::string shot = folder.file("out.png");
    const std::string log = folder.file("demo.log");
    if (FILE* out = std::fopen(script.c_str(), "w")) {
        std::fputs("0.5 tap 240 420\n1.0 swipe 1 2\n", out);
        std::fclose(out);
    }
    EXPECT_EQ(runDemo("--input '" + script + "' --screenshot '" + shot + "' --frames 5", log), 2);
    EXPECT_NE(readAll(log).find("input script '" + script + "': line 2: expected tap, down"),
              std::string::npos)
        << readAll(log);
    // No picture was saved, although the screenshot option itself was well formed.
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace

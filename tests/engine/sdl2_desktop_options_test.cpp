// The desktop programs' command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/desktop_runner.h"

namespace {

// Checks the command-line parser by calling it directly, with no window or process started. The
// helper here adds the program name and passes the arguments on; a result means the line was
// accepted, and an empty optional means it was refused with the reason in the error string.
// Arguments that the parser does not know are not errors but are handed back for the program to
// read.
std::optional<engine::DesktopOptions> parse(std::vector<const char*> arguments,
                                            std::string* error) {
    // Stands in for argv[0], so that the first real argument is at index 1 as it is in main.
    arguments.insert(arguments.begin(), "program");
    // The array has no null pointer after its last entry, unlike main's argv, so the count alone
    // marks its end.
    return engine::parseDesktopOptions(static_cast<int>(arguments.size()), arguments.data(), error);
}

TEST(Sdl2DesktopOptions, NoArgumentsRunAWindowInTheDeviceLanguage) {
    std::string error;
    const auto options = parse({}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    // An option that was not given is left as an empty string.
    EXPECT_TRUE(options->screenshotPath.empty());
    EXPECT_TRUE(options->language.empty());
    EXPECT_TRUE(options->inputScriptPath.empty());
    EXPECT_TRUE(options->unrecognised.empty());
}

TEST(Sdl2DesktopOptions, EveryOptionIsRead) {
    std::string error;
    const auto options =
        parse({"--lang", "es", "--screenshot", "shot.png", "--frames", "12", "--input", "play.txt"},
              &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->language, "es");
    EXPECT_EQ(options->screenshotPath, "shot.png");
    EXPECT_EQ(options->frames, 12);
    EXPECT_EQ(options->inputScriptPath, "play.txt");
}

// Keeps the help text in step: an option missing from it fails with that option's name.
TEST(Sdl2DesktopOptions, TheUsageNamesEveryOption) {
    const std::string usage = engine::desktopOptionsUsage();
    for (const char* option : {"--lang", "--input", "--screenshot", "--frames"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(Sdl2DesktopOptions, OtherArgumentsAreLeftForTheProgram) {
    std::string error;
    const auto options = parse({"--server", "ws://127.0.0.1:9000", "--lang", "en"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    // Both the unknown option and its value are kept, in the order given, and the known option
    // after them is still read.
    EXPECT_EQ(options->unrecognised, (std::vector<std::string>{"--server", "ws://127.0.0.1:9000"}));
    EXPECT_EQ(options->language, "en");
}

struct Malformed {
    const char* name;
    std::vector<const char*> arguments;
    // A part of the error text, enough to tell which check refused the arguments.
    const char* message;
    // Test names and failure messages show the case by its name.
    friend void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }
};

class Sdl2DesktopOptionsMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(Sdl2DesktopOptionsMalformed, IsRefusedWithAMessage) {
    std::string error;
    EXPECT_FALSE(parse(GetParam().arguments, &error).has_value());
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// A frame count must be a whole number from end to end, so 3x is refused and not read as 3. The
// value 99999999999 is past the 2147483647 that a 32-bit int can hold, and must give the range
// message, not a wrapped number. An option that ends the line reports its missing value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sdl2DesktopOptionsMalformed,
    ::testing::Values(Malformed{"FramesMissing", {"--frames"}, "needs a value"},
                      Malformed{"FramesWord", {"--frames", "ten"}, "got 'ten'"},
                      Malformed{"FramesNegative", {"--frames", "-3"}, "got '-3'"},
                      Malformed{"FramesTrailingText", {"--frames", "3x"}, "got '3x'"},
                      Malformed{"FramesHuge", {"--frames", "99999999999"}, "from 1 to"},
                      Malformed{"LanguageMissing", {"--lang"}, "needs a value"},
                      Malformed{"ScreenshotEmpty", {"--screenshot", ""}, "file name"},
                      Malformed{"InputMissing", {"--input"}, "needs a value"},
                      Malformed{"InputEmpty", {"--input", ""}, "--input needs a file name"}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

// The command line of `trelline`: the real program's answers to good and bad options, and the
// parser that main() uses, read in-process.
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramOptions.h"
#include "program_test_support.h"

namespace {

using programtest::runProgram;
using programtest::ScratchDir;

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* named;  // what the message names
    // GoogleTest finds this overload by argument-dependent lookup and prints the case's name; a
    // struct it cannot print would show up as raw bytes.
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class ProgramRefuses : public ::testing::TestWithParam<RefusedCase> {};

// A bad command line starts nothing: one line naming the option, the usage, status 2.
TEST_P(ProgramRefuses, WithStatusTwoAndAMessageNamingTheOption) {
    ScratchDir scratch;
    const programtest::RunResult run = runProgram(scratch, GetParam().arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    // Without a newline in stderr, find gives npos and substr keeps the whole text.
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_TRUE(firstLine.starts_with("trelline: ")) << run.err;
    // Searched in the first line alone, because the usage text that follows can contain the same
    // option and would let a vague message pass.
    EXPECT_NE(firstLine.find(GetParam().named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: trelline"), std::string::npos) << run.err;
    // startProgram points TRELLINE_CONFIG_DIR at this folder, where a run that ends normally saves
    // its settings.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "config")) << "nothing ran";
}

// An unknown word is expected back in single quotes, while a bad or missing value is reported
// under its option. `--insecure yes` names 'yes' because the flag takes no value and leaves the
// word over. The missing-value cases work because a case's arguments end the command line. Case
// names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefuses,
    ::testing::Values(
        RefusedCase{"UnknownOption", {"--fullscreen"}, "'--fullscreen'"},
        RefusedCase{"StrayWord", {"play"}, "'play'"},
        RefusedCase{"LanguageNotOffered", {"--lang", "fr"}, "--lang"},
        RefusedCase{"LanguageMissing", {"--lang"}, "--lang"},
        RefusedCase{"ThemeUnknown", {"--theme", "wood"}, "--theme"},
        RefusedCase{"ThemeMissing", {"--theme"}, "--theme"},
        RefusedCase{"ServerNotWebSocket", {"--server", "http://127.0.0.1:9090"}, "--server"},
        RefusedCase{"ServerPortTooLarge", {"--server", "ws://127.0.0.1:99999"}, "--server"},
        RefusedCase{"ServerMissing", {"--server"}, "--server"},
        RefusedCase{"ServerSchemeUpperCase", {"--server", "WSS://127.0.0.1:9090"}, "--server"},
        RefusedCase{"InsecureTakesNoValue", {"--insecure", "yes"}, "'yes'"},
        RefusedCase{"FramesNotANumber", {"--frames", "many"}, "--frames"},
        RefusedCase{"FramesZero", {"--frames", "0"}, "--frames"},
        RefusedCase{"ScreenshotMissing", {"--screenshot"}, "--screenshot"},
        RefusedCase{"InputMissing", {"--input"}, "--input"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Program, HelpListsEveryOption) {
    ScratchDir scratch;
    const programtest::RunResult run = runProgram(scratch, {"--help"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each entry is matched as one substring, so the order of the values and the single space
    // before them count too.
    for (const char* option :
         {"--lang en|es", "--theme chalk|neon", "--server URL", "--insecure", "--input FILE",
          "--screenshot FILE", "--frames N", "--version", "--help"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " in:\n" << run.out;
    }
}

TEST(Program, VersionPrintsTheProjectVersion) {
    ScratchDir scratch;
    const programtest::RunResult run = runProgram(scratch, {"--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality rather than a search, so any further output on stdout fails the test.
    EXPECT_EQ(run.out, std::string("trelline ") + TRELLINE_VERSION + "\n");
}

TEST(Program, UnreadableInputScriptIsRefusedBeforeAnythingStarts) {
    ScratchDir scratch;
    // `left` stands where a tap step has its x coordinate, as in `0.6 tap 145 335`.
    programtest::writeFile(scratch.path() / "bad.txt", "0.5 tap left 10\n");
    const programtest::RunResult run =
        runProgram(scratch, {"--input", scratch.file("bad.txt"), "--screenshot",
                             scratch.file("never.png"), "--frames", "5"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("bad.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "never.png"));
}

// --- the parser ---------------------------------------------------------------------------------

std::optional<host::ProgramOptions> parse(std::vector<std::string> arguments,
                                          std::string* error = nullptr) {
    // The program's name takes index 0, as in main(). It has to go in before the pointers are
    // collected, since inserting moves the strings and would leave earlier c_str() pointers
    // dangling.
    arguments.insert(arguments.begin(), "trelline");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    // The count includes the program's name, so `parse({})` passes 1. A caller that gives no
    // `error` passes null on.
    return host::parseProgramOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(ProgramOptions, NothingGivenRunsTheChalkGameInTheLocalesLanguage) {
    const auto options = parse({});
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->action, host::ProgramOptions::Action::Run);
    EXPECT_EQ(options->theme, core::CHALK);
    // An empty language records that none was asked for; the parser does not fill in the locale's.
    EXPECT_TRUE(options->desktop.language.empty());
    EXPECT_TRUE(options->serverUrl.empty());
    EXPECT_FALSE(options->allowInsecure);
    EXPECT_TRUE(options->desktop.screenshotPath.empty());
}

TEST(ProgramOptions, EveryOptionLandsWhereTheProgramReadsIt) {
    const auto options =
        parse({"--theme", "neon", "--lang", "es", "--server", "ws://10.0.0.5:7000/rooms", "--input",
               "play.txt", "--screenshot", "out.png", "--frames", "90"});
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->action, host::ProgramOptions::Action::Run);
    EXPECT_EQ(options->theme, core::NEON);
    EXPECT_EQ(options->desktop.language, "es");
    // The port and path must survive parsing unchanged.
    EXPECT_EQ(options->serverUrl, "ws://10.0.0.5:7000/rooms");
    EXPECT_EQ(options->desktop.inputScriptPath, "play.txt");
    EXPECT_EQ(options->desktop.screenshotPath, "out.png");
    EXPECT_EQ(options->desktop.frames, 90);
    EXPECT_TRUE(options->desktop.unrecognised.empty());
}

TEST(ProgramOptions, AnEncryptedServerAndThePermissionForPlainOnes) {
    const auto secure = parse({"--server", "wss://rooms.example:9443/lobby"});
    ASSERT_TRUE(secure.has_value());
    EXPECT_EQ(secure->serverUrl, "wss://rooms.example:9443/lobby");
    EXPECT_FALSE(secure->allowInsecure);
    const auto insecure = parse({"--insecure", "--server", "ws://192.0.2.7:9090"});
    ASSERT_TRUE(insecure.has_value());
    EXPECT_TRUE(insecure->allowInsecure);
    EXPECT_EQ(insecure->serverUrl, "ws://192.0.2.7:9090");
}

TEST(ProgramOptions, HelpWinsOverVersionAndARunsOptions) {
    // `--version` comes first and still loses, so precedence does not depend on order.
    EXPECT_EQ(parse({"--version", "--help", "--theme", "neon"})->action,
              host::ProgramOptions::Action::ShowHelp);
    EXPECT_EQ(parse({"--theme", "neon", "--version"})->action,
              host::ProgramOptions::Action::ShowVersion);
}

TEST(ProgramOptions, AValueThatIsNotOfferedIsQuotedInTheMessage) {
    std::string error;
    // The capital N matters: values are compared case-sensitively.
    EXPECT_FALSE(parse({"--theme", "Neon"}, &error).has_value());
    // The parser's message has no `trelline: ` prefix, though the program's stderr line starts
    // with it.
    EXPECT_EQ(error, "--theme expects chalk or neon, got 'Neon'");
}

}  // namespace

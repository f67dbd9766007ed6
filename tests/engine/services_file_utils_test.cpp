// The resource search path and the device language.
#include "engine/file_utils.h"

#include "services_test_support.h"

namespace {

using services_test::ScopedEnv;
using services_test::ScopedResources;
using services_test::TempFolder;
using services_test::writeFile;

// Checks how FileUtils turns a file name into a full path, and how the device language is chosen.
// The SearchPath fixture fills a temporary root with files placed so that each answer shows which
// folder it came from. The DeviceLanguage cases set three environment variables and an override,
// then compare the language code that results.
class SearchPath : public ::testing::Test {
  protected:
    SearchPath() : resources_(folder_.path(), {"res", "data"}) {
        // The file holds the name of its folder, so reading both.png tells which copy was found.
        writeFile(folder_ / "res/both.png", "res");
        writeFile(folder_ / "data/both.png", "data");
        writeFile(folder_ / "data/only_data.plist", "data");
        writeFile(folder_ / "english.plist", "root");
        // A folder with a picture's name, to show that a path which exists is not enough: it must
        // be a file.
        std::filesystem::create_directories(folder_ / "res/folder.png");
    }
    // Must stay above resources_, whose constructor takes folder_.path().
    TempFolder folder_;
    ScopedResources resources_;
    engine::FileUtils& files_ = *engine::FileUtils::getInstance();
};

TEST_F(SearchPath, FirstFolderOnThePathWins) {
    EXPECT_EQ(files_.fullPathForFilename("both.png"), (folder_ / "res/both.png").string());
    // Even with true, which puts a new folder at the front, an entry already present does not
    // move, so res still wins.
    files_.addSearchPath("data", true);  // already present: stays where it is
    EXPECT_EQ(files_.fullPathForFilename("both.png"), (folder_ / "res/both.png").string());
}

TEST_F(SearchPath, LaterFoldersThenTheRootAreSearched) {
    EXPECT_EQ(files_.fullPathForFilename("only_data.plist"),
              (folder_ / "data/only_data.plist").string());
    // english.plist is in neither res nor data, only in the root, which the fixture does not list
    // as a search folder.
    EXPECT_EQ(files_.fullPathForFilename("english.plist"), (folder_ / "english.plist").string());
}

TEST_F(SearchPath, MissingFileAFolderAndEmptyNameGiveEmpty) {
    EXPECT_EQ(files_.fullPathForFilename("absent.png"), "");
    EXPECT_EQ(files_.fullPathForFilename("folder.png"), "");
    EXPECT_EQ(files_.fullPathForFilename(""), "");
    EXPECT_FALSE(files_.isFileExist("absent.png"));
    // No value at all, so a missing file can be told apart from an empty one.
    EXPECT_FALSE(files_.readText("absent.png").has_value());
}

TEST_F(SearchPath, AbsolutePathIsTakenAsItIs) {
    const std::string absolute = (folder_ / "data/both.png").string();
    EXPECT_EQ(files_.fullPathForFilename(absolute), absolute);
    // An absolute path skips the search but must still exist, otherwise the answer is empty as for
    // any other missing file.
    EXPECT_EQ(files_.fullPathForFilename((folder_ / "nowhere.png").string()), "");
}

TEST_F(SearchPath, AddingAFolderTwiceKeepsOneEntry) {
    files_.addSearchPath("res");
    files_.addSearchPath("extra");
    // The second "res" adds nothing, and "extra" goes to the end because a folder is appended
    // unless the front is asked for.
    EXPECT_EQ(files_.getSearchPaths(), (std::vector<std::string>{"res", "data", "extra"}));
}

TEST_F(SearchPath, FrontFolderIsSearchedFirst) {
    // data is already on the path, so this changes nothing; the front place goes to override
    // below.
    files_.addSearchPath("data", false);
    writeFile(folder_ / "override/both.png", "override");
    files_.addSearchPath("override", true);
    EXPECT_EQ(files_.readText("both.png"), "override");
}

TEST_F(SearchPath, ReadTextGivesTheBytes) {
    EXPECT_EQ(files_.readText("both.png"), "res");
}

struct LanguageCase {
    const char* name;
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMessages;
    std::optional<std::string> lang;
    std::string override;
    std::string expected;
};

class DeviceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DeviceLanguage, IsTheCodeOfTheLocaleInForce) {
    const LanguageCase& c = GetParam();
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    engine::setDeviceLanguageOverride(c.override);
    EXPECT_EQ(engine::deviceLanguage(), c.expected);
    // The override outlives this test body, so it is put back here. The check above is an EXPECT,
    // not an ASSERT, so this line runs even after a mismatch.
    engine::setDeviceLanguageOverride("");
}

// LC_ALL comes before LC_MESSAGES, and that before LANG; an empty variable is passed over, but "C"
// is a real choice and stops the search. The code is the part before the territory, in lower case:
// "ca_ES@valencia" gives "ca" and "ES_es" gives "es". Whatever yields no language code, such as
// "1234", gives "en".
INSTANTIATE_TEST_SUITE_P(
    Locales, DeviceLanguage,
    ::testing::Values(LanguageCase{"SpanishLang", {}, {}, "es_ES.UTF-8", "", "es"},
                      LanguageCase{"MexicanSpanish", {}, {}, "es_MX", "", "es"},
                      LanguageCase{"English", {}, {}, "en_GB.UTF-8", "", "en"},
                      LanguageCase{"French", {}, {}, "fr_FR.UTF-8", "", "fr"},
                      LanguageCase{"LanguageOnly", {}, {}, "de", "", "de"},
                      LanguageCase{"WithModifier", {}, {}, "ca_ES@valencia", "", "ca"},
                      LanguageCase{"ThreeLetters", {}, {}, "ast_ES.UTF-8", "", "ast"},
                      LanguageCase{"UpperCase", {}, {}, "ES_es", "", "es"},
                      LanguageCase{"CLocale", {}, {}, "C", "", "en"},
                      LanguageCase{"CUtf8Locale", {}, {}, "C.UTF-8", "", "en"},
                      LanguageCase{"PosixLocale", {}, {}, "POSIX", "", "en"},
                      LanguageCase{"EmptyLang", {}, {}, "", "", "en"},
                      LanguageCase{"NothingSet", {}, {}, {}, "", "en"},
                      LanguageCase{"Garbage", {}, {}, "1234", "", "en"},
                      LanguageCase{"LcAllWinsOverLang", "es_ES.UTF-8", {}, "en_US.UTF-8", "", "es"},
                      LanguageCase{
                          "LcMessagesWinsOverLang", {}, "es_ES.UTF-8", "en_US.UTF-8", "", "es"},
                      LanguageCase{"LcAllWinsOverLcMessages", "fr_FR", "es_ES", "en_US", "", "fr"},
                      LanguageCase{"EmptyLcAllCountsAsUnset", "", {}, "es_ES.UTF-8", "", "es"},
                      LanguageCase{"CInLcAllMeansEnglish", "C", {}, "es_ES.UTF-8", "", "en"},
                      LanguageCase{"OverrideWins", "fr_FR", {}, "en_US", "es", "es"},
                      LanguageCase{"OverrideAsLocale", {}, {}, "en_US", "es_ES.UTF-8", "es"},
                      LanguageCase{"BadOverrideMeansEnglish", {}, {}, "es_ES", "C", "en"}),
    services_test::CaseName());

}  // namespace

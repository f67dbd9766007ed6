// The settings store: values survive a restart, missing keys give defaults, a crash during a save
// never leaves a broken file, a corrupt file gives defaults with one log line and is kept aside,
// and entries of types the store does not read are written back as they were.
#include "engine/key_value_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <variant>
#include <vector>

#include "services_test_support.h"

namespace {

using engine::KeyValueStore;
using services_test::LogCapture;
using services_test::ScopedEnv;
using services_test::TempFolder;
using services_test::writeFile;

using Value = std::variant<bool, std::int32_t, std::string>;

// A variant holds one alternative at a time, so exactly one of these branches runs and the value's
// type picks the setter.
void store(KeyValueStore& kv, const std::string& key, const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) kv.setBool(key, *b);
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) kv.setInt(key, *i);
    if (const std::string* s = std::get_if<std::string>(&value)) kv.setString(key, *s);
}

// Asks with a default that differs from the expected value, so a lost entry cannot pass for a
// stored one. True is read with default false, and 2 with default 2 ^ 1 = 3. Flipping the lowest
// bit also works at both ends of the range, where adding or subtracting one could overflow.
Value read(const KeyValueStore& kv, const std::string& key, const Value& like) {
    if (std::holds_alternative<bool>(like)) return kv.getBool(key, !std::get<bool>(like));
    if (std::holds_alternative<std::int32_t>(like))
        return kv.getInt(key, std::get<std::int32_t>(like) ^ 1);
    return kv.getString(key, "<default>");
}

struct RoundTripCase {
    const char* name;
    Value value;
};

// The type held by the value decides which setter and getter a case goes through.
class RoundTripsThroughRestart : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripsThroughRestart, InANewInstanceAndAfterReload) {
    TempFolder folder;
    // Nothing here creates the "trelline" folder, so the first save has to.
    const auto file = folder / "trelline/settings.json";
    {
        KeyValueStore first(file);
        store(first, "KEY", GetParam().value);
        // A second key shows that a later save keeps the entries written before it.
        store(first, "OTHER", GetParam().value);
    }
    KeyValueStore second(file);
    EXPECT_EQ(read(second, "KEY", GetParam().value), GetParam().value);
    // Reading the same file again must neither lose nor change what the constructor loaded.
    second.reload();
    EXPECT_EQ(read(second, "KEY", GetParam().value), GetParam().value);
    EXPECT_EQ(read(second, "OTHER", GetParam().value), GetParam().value);
}

// The numbers and texts name their type so that each lands in the intended alternative of the
// variant. A bare string literal is a pointer, which under older language rules would turn into a
// bool.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundTripsThroughRestart,
    ::testing::Values(RoundTripCase{"True", true}, RoundTripCase{"False", false},
                      RoundTripCase{"Zero", std::int32_t{0}}, RoundTripCase{"Two", std::int32_t{2}},
                      RoundTripCase{"MinusOne", std::int32_t{-1}},
                      RoundTripCase{"Largest", std::numeric_limits<std::int32_t>::max()},
                      RoundTripCase{"Smallest", std::numeric_limits<std::int32_t>::min()},
                      RoundTripCase{"Text", std::string("Player 1")},
                      RoundTripCase{"EmptyText", std::string()},
                      RoundTripCase{"SpanishText", std::string("Jugador ñandú ¿sí?")},
                      RoundTripCase{"QuotesAndNewlines", std::string("a \"b\"\n\\c\t")}),
    services_test::CaseName());

TEST(KeyValueStore, MissingKeysGiveTheDefault) {
    TempFolder folder;
    KeyValueStore kv(folder / "settings.json");
    EXPECT_TRUE(kv.getBool("KEY_SFX", true));
    EXPECT_EQ(kv.getInt("KEY_AI_MODE", -1), -1);
    EXPECT_EQ(kv.getString("KEY_PLAYER_ONE_NAME", "Player 1"), "Player 1");
    EXPECT_FALSE(kv.contains("KEY_SFX"));
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json"));  // reading writes nothing
}

// No conversion between types is made: the text "X" read as a number gives the passed 7, and the
// number 2 read as text gives "none".
TEST(KeyValueStore, AValueOfAnotherTypeGivesTheDefault) {
    TempFolder folder;
    KeyValueStore kv(folder / "settings.json");
    kv.setString("KEY_FIRST_MOVE", "X");
    kv.setInt("KEY_AI_MODE", 2);
    EXPECT_EQ(kv.getInt("KEY_FIRST_MOVE", 7), 7);
    EXPECT_TRUE(kv.getBool("KEY_AI_MODE", true));
    EXPECT_EQ(kv.getString("KEY_AI_MODE", "none"), "none");
}

// The writer stays open and is never flushed, so the 2 seen by the reader must have reached the
// file inside setInt. The reader was built before the second write and takes up the 1 through
// reload.
TEST(KeyValueStore, EveryWriteIsOnDiskAtOnce) {
    TempFolder folder;
    KeyValueStore writer(folder / "settings.json");
    writer.setInt("KEY_AI_MODE", 2);
    KeyValueStore reader(folder / "settings.json");
    EXPECT_EQ(reader.getInt("KEY_AI_MODE", 0), 2);
    writer.setInt("KEY_AI_MODE", 1);
    reader.reload();
    EXPECT_EQ(reader.getInt("KEY_AI_MODE", 0), 1);
}

// The content is a std::string because it may hold NUL bytes, as the case of 64 zeros does.
struct CorruptCase {
    const char* name;
    std::string content;
};

class CorruptFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, GivesDefaultsAndOneClearLogLine) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    writeFile(file, GetParam().content);
    // Capturing starts before the store is built, because loading the file is what logs.
    LogCapture log;
    KeyValueStore kv(file);
    EXPECT_TRUE(kv.getBool("KEY_SFX", true));
    EXPECT_EQ(kv.getString("KEY_PLAYER_ONE_NAME", "Player 1"), "Player 1");
    // Stops the test when nothing was logged, since the next lines index the first entry.
    ASSERT_EQ(log.count(), 1u) << log.all();
    EXPECT_NE(log.lines()[0].message.find("corrupt"), std::string::npos) << log.all();
    EXPECT_NE(log.lines()[0].message.find(file.string()), std::string::npos) << log.all();
}

TEST_P(CorruptFile, IsKeptAsideByteForByteAndReplacedByTheNextWrite) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    const auto kept = folder / "settings.json.corrupt";
    writeFile(file, GetParam().content);
    LogCapture log;
    {
        KeyValueStore kv(file);
        // The damaged file has been moved away by now, so this save creates a fresh settings.json
        // beside the kept copy.
        kv.setBool("KEY_SFX", false);
    }
    ASSERT_GE(log.count(), 1u);
    // The log line has to name the copy, so that a user can find the old settings.
    EXPECT_NE(log.lines()[0].message.find(kept.string()), std::string::npos) << log.all();
    EXPECT_EQ(services_test::readFile(kept), GetParam().content);
    // Forgets the first load's line, so that the count below belongs to the second store alone.
    // The rewritten file must load without a complaint.
    log.clear();
    KeyValueStore again(file);
    EXPECT_FALSE(again.getBool("KEY_SFX", true));
    EXPECT_EQ(log.count(), 0u) << log.all();
}

// The array and the quoted text are valid JSON, yet count as corrupt because the top level is not
// an object. An empty file is corrupt too, unlike a missing one, which gives defaults silently.
INSTANTIATE_TEST_SUITE_P(
    Contents, CorruptFile,
    ::testing::Values(CorruptCase{"Garbage", "\x01\x02 not json at all"},
                      CorruptCase{"TruncatedObject",
                                  R"({"KEY_SFX": false, "KEY_PLAYER_ONE_NAME": "Pla)"},
                      CorruptCase{"EmptyFile", ""}, CorruptCase{"TopLevelArray", "[true, 1]"},
                      CorruptCase{"TopLevelText", "\"KEY_SFX\""},
                      CorruptCase{"HalfWrittenZeros", std::string(64, '\0')}),
    services_test::CaseName());

TEST(KeyValueStore, EntriesOfUnsupportedTypesAreSkippedWithOneLogLine) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    // 9999999999 is above the largest 32-bit integer, 2147483647, so "huge" is skipped like the
    // entries of other types and is not cut down to fit.
    writeFile(
        file,
        R"({"KEY_SFX": false, "ratio": 1.5, "nothing": null, "huge": 9999999999, "list": [1]})");
    LogCapture log;
    KeyValueStore kv(file);
    EXPECT_FALSE(kv.getBool("KEY_SFX", true));
    EXPECT_EQ(kv.getInt("huge", 5), 5);
    EXPECT_FALSE(kv.contains("ratio"));
    // The four skipped entries share a single line, which must name each of their keys.
    ASSERT_EQ(log.count(), 1u) << log.all();
    for (const char* key : {"ratio", "nothing", "huge", "list"}) {
        EXPECT_NE(log.lines()[0].message.find(key), std::string::npos) << log.all();
    }
}

TEST(KeyValueStore, ASecondCorruptFileNeverOverwritesTheFirstCopy) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    const std::vector<std::string> contents = {"first {", "second [", "third \""};
    for (const std::string& content : contents) {
        writeFile(file, content);
        // Building the store is enough to set the damaged file aside. Nothing is saved here, so
        // the next round can put its own file in the same place.
        KeyValueStore kv(file);
    }
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt"), contents[0]);
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt-2"), contents[1]);
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt-3"), contents[2]);
}

// Entries the store cannot read are carried along and written back with each save. Setting such a
// key replaces its old entry: "huge" becomes 7, while "ratio", "nothing", "list" and "nested" come
// back unchanged.
TEST(KeyValueStore, EntriesOfUnsupportedTypesSurviveWritesUntilTheirKeyIsSet) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    writeFile(file, R"({"KEY_SFX": false, "ratio": 1.5, "nothing": null, "huge": 9999999999,)"
                    R"( "list": [1, "a"], "nested": {"k": true}})");
    LogCapture log;
    {
        KeyValueStore kv(file);
        kv.setBool("KEY_SFX", true);
        kv.setInt("huge", 7);
    }
    const nlohmann::json saved = nlohmann::json::parse(services_test::readFile(file));
    // Both sides are compared as parsed documents, so the spacing and the order of the keys in the
    // file do not matter.
    EXPECT_EQ(saved,
              nlohmann::json::parse(R"({"KEY_SFX": true, "ratio": 1.5, "nothing": null,)"
                                    R"( "huge": 7, "list": [1, "a"], "nested": {"k": true}})"));
    KeyValueStore again(file);
    EXPECT_EQ(again.getInt("huge", 0), 7);
}

// A path that cannot be read is reported differently from a file with bad content: the whole
// message is compared, and it speaks of reading, not of corruption.
TEST(KeyValueStore, AFolderInPlaceOfTheFileGivesDefaultsAndOneWarning) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "settings.json");
    LogCapture log;
    KeyValueStore kv(folder / "settings.json");
    EXPECT_TRUE(kv.getBool("KEY_SFX", true));
    ASSERT_EQ(log.count(), 1u) << log.all();
    EXPECT_EQ(
        log.lines()[0].message,
        "cannot read settings file '" + (folder / "settings.json").string() + "'; using defaults");
}

TEST(KeyValueStore, NoFileGivesDefaultsWithoutALogLine) {
    TempFolder folder;
    LogCapture log;
    KeyValueStore kv(folder / "settings.json");
    EXPECT_EQ(kv.getInt("KEY_AI_MODE", 3), 3);
    EXPECT_EQ(log.count(), 0u) << log.all();
}

TEST(KeyValueStore, UnwritableLocationFailsTheSaveWithALogLineAndKeepsTheValue) {
    TempFolder folder;
    // A plain file where a folder is needed makes the save fail for every user, whereas removed
    // write permissions would not stop root.
    writeFile(folder / "not-a-folder", "a file where the settings folder should be");
    LogCapture log;
    KeyValueStore kv(folder / "not-a-folder/settings.json");
    kv.setString("KEY_PLAYER_ONE_NAME", "Ana");
    EXPECT_EQ(kv.getString("KEY_PLAYER_ONE_NAME"), "Ana");
    EXPECT_FALSE(kv.flush());
    // One line comes from the save inside setString and one from flush, which tries again because
    // the value has not reached the disk.
    EXPECT_EQ(log.countContaining("cannot save settings"), 2u) << log.all();
}

// The browser build stores the folder in the browser from this callback: it must run after every
// save that reached the file, and only then.
TEST(KeyValueStore, TheSavedCallbackRunsAfterEverySaveThatReachedTheFile) {
    TempFolder folder;
    KeyValueStore kv(folder / "settings.json");
    int saves = 0;
    std::string onDisk;
    // The callback reads the file itself, which shows that the new content is already in place
    // when it runs. A callback made too early would find no file or the old one.
    kv.setSavedCallback([&] {
        ++saves;
        onDisk = services_test::readFile(folder / "settings.json");
    });
    kv.setInt("KEY_SOUND", 1);
    EXPECT_EQ(saves, 1);
    EXPECT_NE(onDisk.find("\"KEY_SOUND\": 1"), std::string::npos) << onDisk;
    kv.setInt("KEY_SOUND", 1);  // nothing changed, nothing saved
    EXPECT_EQ(saves, 1);
    kv.setString("KEY_NAME", "Ana");
    EXPECT_EQ(saves, 2);

    writeFile(folder / "not-a-folder", "a file where the settings folder should be");
    LogCapture log;
    KeyValueStore unwritable(folder / "not-a-folder/settings.json");
    int failedSaves = 0;
    unwritable.setSavedCallback([&] { ++failedSaves; });
    // The value changes in memory but its save fails, so the callback must stay silent.
    unwritable.setInt("KEY_SOUND", 0);
    EXPECT_EQ(failedSaves, 0);
}

// Each value keeps its own JSON type, a boolean, a number and a text, and the file holds no entry
// besides the three that were set.
TEST(KeyValueStore, SavesAsPlainJson) {
    TempFolder folder;
    KeyValueStore kv(folder / "settings.json");
    kv.setBool("KEY_SFX", false);
    kv.setInt("KEY_AI_MODE", 2);
    kv.setString("KEY_FIRST_MOVE", "O");
    const auto document = nlohmann::json::parse(services_test::readFile(folder / "settings.json"));
    EXPECT_EQ(document, nlohmann::json::parse(
                            R"({"KEY_SFX": false, "KEY_AI_MODE": 2, "KEY_FIRST_MOVE": "O"})"));
}

// A text long enough that a save takes a while, tagged with its round so a reader can tell which
// save it came from and whether it is whole.
std::string payload(int round) {
    // Round 27 gives "27:" and then 16384 times 'b', as 27 % 26 = 1. The number in front keeps it
    // apart from round 1, which has the same letter.
    return std::to_string(round) + ":" +
           std::string(16 * 1024, static_cast<char>('a' + round % 26));
}

// Builds the payload again from the number in front and compares all of it, so a text cut short or
// mixed from two rounds fails. Text without a number before the colon is turned down first,
// because std::stoi throws when it finds no digits.
bool isWholePayload(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    return text == payload(std::stoi(text.substr(0, colon)));
}

// Removes the temporary files a killed writer left; true when there was one.
bool clearLeftovers(const std::filesystem::path& folder) {
    // Everything except settings.json counts as a leftover, so this suits a folder in which
    // nothing else is kept. Clearing it after each kill means that a leftover is counted once, for
    // the attempt that made it.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() == "settings.json") continue;
        std::filesystem::remove(entry.path());
        found = true;
    }
    return found;
}

// Forks a child that saves without pause, kills it at a random moment and checks the file, over
// and over. Whatever the moment, the file must hold one complete round, though not necessarily the
// last one begun.
TEST(KeyValueStoreCrash, SaveKilledHalfWayLeavesTheOldOrTheNewFile) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    {
        // Round 0 is saved before the first fork, so a child killed before its own first save
        // still leaves a file that can be checked.
        KeyValueStore kv(file);
        kv.setString("KEY", payload(0));
    }
    std::mt19937 random(20240611);  // fixed seed: the same kill moments on every run
    // Microseconds, so a child runs for 2 to 50 milliseconds before it is killed.
    std::uniform_int_distribution<int> pause(2000, 50000);
    int killedMidSave = 0;
    // Ends after five kills inside a save, or after 200 attempts on a machine where they are rare,
    // so the test cannot run forever.
    for (int attempt = 0; attempt < 200 && killedMidSave < 5; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KeyValueStore kv(file);
            // The loop has no end, which keeps the child from returning into the test framework
            // and running the remaining tests a second time. SIGKILL cannot be caught, so no
            // cleanup code of the child runs either.
            for (int round = 1;; ++round) kv.setString("KEY", payload(round));
        }
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone before the file is read, so that no save is still under
        // way during the checks. It also keeps killed children from piling up as zombies.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // With exceptions switched off, broken JSON gives a discarded value instead of a throw,
        // and the failure message can name the attempt.
        const auto document = nlohmann::json::parse(services_test::readFile(file), nullptr, false);
        ASSERT_FALSE(document.is_discarded())
            << "attempt " << attempt << ": the settings file does not parse";
        // Checked first because get<std::string>() below throws on a value of another type.
        ASSERT_TRUE(document.contains("KEY") && document["KEY"].is_string())
            << "attempt " << attempt;
        ASSERT_TRUE(isWholePayload(document["KEY"].get<std::string>())) << "attempt " << attempt;
        // A temporary file left behind is the sign that this kill struck during a save and not
        // between two of them.
        if (clearLeftovers(folder.path())) ++killedMidSave;
    }
    // The writer must really have been caught inside a save (its temporary file left behind) for
    // the check above to mean anything.
    EXPECT_GT(killedMidSave, 0) << "no kill landed inside a save";
    // The last file must also load through the store itself, not just through the JSON parser.
    KeyValueStore after(file);
    EXPECT_TRUE(isWholePayload(after.getString("KEY")));
}

// The pid of a process that has ended.
pid_t endedProcess() {
    // The child leaves through _exit, which skips the exit handlers and the flushing of output
    // buffers it inherited from the test program. The wait then reaps it: until that happens a
    // zombie still holds its pid and would look alive to a check by signal.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The pid inside the name tells whether a temporary file may still be in use. All three files get
// the same half-written content, so the name alone can decide which one goes.
TEST(KeyValueStoreCrash, TemporaryFileOfAWriterThatDiedIsRemovedAtStart) {
    TempFolder folder;
    const auto dead = folder / (".settings.json." + std::to_string(endedProcess()) + ".tmp");
    const auto live = folder / ".settings.json.1.tmp";  // pid 1 always runs
    // "notes" is not a pid, so this file cannot be tied to a dead writer and must stay.
    const auto unrelated = folder / ".settings.json.notes.tmp";
    for (const auto& path : {dead, live, unrelated}) writeFile(path, "{\"KEY\": \"half");
    KeyValueStore kv(folder / "settings.json");
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// An absent value and an empty text are separate inputs here: one case gives no override at all,
// another gives an empty one, and both must fall through to the next variable.
struct LocationCase {
    const char* name;
    std::optional<std::string> configDir;
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;
    std::string expected;
};

class DefaultLocation : public ::testing::TestWithParam<LocationCase> {};

// All three variables are controlled in every case, so the settings of the machine that runs the
// tests cannot change the result.
TEST_P(DefaultLocation, FollowsTheEnvironment) {
    const LocationCase& c = GetParam();
    ScopedEnv configDir("TRELLINE_CONFIG_DIR", c.configDir);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(KeyValueStore::defaultPath(), std::filesystem::path(c.expected));
}

// The override folder holds settings.json directly, while the other two places add a "trelline"
// folder. A relative XDG path is passed over, so "relative/config" with home "/home/u" gives
// "/home/u/.config/trelline/settings.json".
INSTANTIATE_TEST_SUITE_P(
    Environment, DefaultLocation,
    ::testing::Values(
        LocationCase{"OverrideWins", "/tmp/cfg", "/x", "/home/u", "/tmp/cfg/settings.json"},
        LocationCase{
            "XdgConfigHome", {}, "/x/config", "/home/u", "/x/config/trelline/settings.json"},
        LocationCase{"EmptyOverrideIsIgnored", "", "/x/config", "/home/u",
                     "/x/config/trelline/settings.json"},
        LocationCase{"RelativeXdgIsIgnored",
                     {},
                     "relative/config",
                     "/home/u",
                     "/home/u/.config/trelline/settings.json"},
        LocationCase{"HomeConfig", {}, {}, "/home/u", "/home/u/.config/trelline/settings.json"}),
    services_test::CaseName());

TEST(KeyValueStoreInstance, ResetKeepsTheSameObjectOnTheNewFile) {
    TempFolder folder;
    // Set before getInstance is called, because the instance is expected to take its path from
    // this variable.
    ScopedEnv configDir("TRELLINE_CONFIG_DIR", folder.path().string());
    KeyValueStore* first = KeyValueStore::getInstance();
    EXPECT_EQ(first->path(), folder / "settings.json");
    {
        // A separate store prepares the second file and ends before the reset, so the value can
        // reach the shared instance only through the disk.
        KeyValueStore other(folder / "other/settings.json");
        other.setString("KEY_FIRST_MOVE", "O");
    }
    KeyValueStore::resetInstance(folder / "other/settings.json");
    // Code that kept the pointer from before the reset must go on working, so the address stays
    // the same while path and values change. Reading "O" instead of the default "X" shows that the
    // new file was loaded.
    EXPECT_EQ(KeyValueStore::getInstance(), first);
    EXPECT_EQ(first->getString("KEY_FIRST_MOVE", "X"), "O");
}

}  // namespace

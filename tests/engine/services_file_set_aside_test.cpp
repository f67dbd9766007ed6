// A damaged file set aside under a free name, never over an earlier copy, also where the file
// system has no hard links (as in the browser): link(2) is replaced by one that fails the way
// those systems do.
#include "engine/file_set_aside.h"

#include <unistd.h>
#include <cerrno>

#include "services_test_support.h"

namespace {

using services_test::TempFolder;
using services_test::writeFile;

// Sets errno before returning -1, as link(2) reports a failure, and creates nothing on disk, so a
// copy found after this call was made by some other means.
int linkRefusedAsTooManyLinks(const char*, const char*) {
    errno = EMLINK;  // what the browser's file system answers
    return -1;
}
int linkNotPermitted(const char*, const char*) {
    errno = EPERM;  // what some mounted file systems answer
    return -1;
}
int linkNotSupported(const char*, const char*) {
    errno = EOPNOTSUPP;
    return -1;
}
// EACCES does not say that the file system lacks links, so setFileAside has to give up on it
// instead of trying another way.
int linkDenied(const char*, const char*) {
    errno = EACCES;
    return -1;
}

struct SetAsideCase {
    const char* name;
    engine::LinkCall link;  // null: the system's
};

class SetsAside : public ::testing::TestWithParam<SetAsideCase> {};

// Each round writes a new damaged file at the same path, so round i finds i names already taken
// and has to pass over them.
TEST_P(SetsAside, ToTheFirstFreeNameKeepingEveryEarlierCopy) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    const std::vector<std::string> contents{"first {", "second [", "third \""};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        writeFile(file, contents[i]);
        const auto kept = engine::setFileAside(file, GetParam().link);
        ASSERT_TRUE(kept.has_value()) << "copy " << i;
        // The number counts copies and the first copy carries none: i = 0 gives ".corrupt", i = 1
        // gives ".corrupt-2".
        EXPECT_EQ(
            kept->filename().string(),
            i == 0 ? "settings.json.corrupt" : "settings.json.corrupt-" + std::to_string(i + 1));
        // The file is moved, not copied: its old name must be free again for the next save.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Read after the last round, so that an earlier copy overwritten by a later one would show
    // here.
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt"), contents[0]);
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt-2"), contents[1]);
    EXPECT_EQ(services_test::readFile(folder / "settings.json.corrupt-3"), contents[2]);
}

// linkDenied is left out because setting aside is expected to fail with it.
INSTANTIATE_TEST_SUITE_P(FileSystems, SetsAside,
                         ::testing::Values(SetAsideCase{"WithHardLinks", nullptr},
                                           SetAsideCase{"BrowserWithoutHardLinks",
                                                        &linkRefusedAsTooManyLinks},
                                           SetAsideCase{"LinksNotPermitted", &linkNotPermitted},
                                           SetAsideCase{"LinksNotSupported", &linkNotSupported}),
                         services_test::CaseName());

TEST(SetAside, AFailureOtherThanMissingLinksLeavesTheFileWhereItIs) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    writeFile(file, "broken");
    // A refusal must leave both ends alone: the original keeps its content and no copy appears
    // under the new name.
    EXPECT_FALSE(engine::setFileAside(file, &linkDenied).has_value());
    EXPECT_EQ(services_test::readFile(file), "broken");
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.corrupt"));
}

TEST(SetAside, AFolderInTheWayIsSkippedWithoutLinks) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    writeFile(file, "broken");
    // The name is held by a folder, not by an earlier copy. It must still count as taken, so the
    // file goes to "-2".
    std::filesystem::create_directory(folder / "settings.json.corrupt");
    const auto kept = engine::setFileAside(file, &linkRefusedAsTooManyLinks);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->filename().string(), "settings.json.corrupt-2");
    EXPECT_EQ(services_test::readFile(*kept), "broken");
}

}  // namespace

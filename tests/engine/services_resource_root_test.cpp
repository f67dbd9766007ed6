// The resource root a program starts with: chosen by the user, beside an installed program, the
// checkout's for a program in the build tree, or under the install prefix.
#include "engine/file_utils.h"
#include "services_test_support.h"

namespace {

using services_test::CaseName;
using services_test::TempFolder;
using services_test::writeFile;

struct RootCase {
    std::string name;
    std::string chosen;      // relative to the scratch folder; empty: not set
    std::string executable;  // relative to the scratch folder; empty: unknown
    std::string buildTree;
    std::string installed;
    std::string expected;
    friend void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }
};

// The scratch folder holds a checkout with a build tree (one link to it), an unpacked package, a
// stage installed inside the build tree, a program without its files and an install prefix.
class ResourceRoot : public ::testing::TestWithParam<RootCase> {
  protected:
    ResourceRoot() {
        for (const char* program :
             {"checkout/build/host/game", "checkout/build/stage/bin/game",
              "checkout/build-other/host/game", "unpacked/usr/bin/game", "bare/usr/bin/game"}) {
            writeFile(folder_ / program, "program");
        }
        for (const char* resources : {"checkout/resources", "checkout/build/stage/share/game",
                                      "unpacked/usr/share/game", "prefix/share/game"}) {
            std::filesystem::create_directories(folder_ / resources);
        }
        std::filesystem::create_directory_symlink(folder_ / "checkout/build",
                                                  folder_ / "build-link");
    }

    [[nodiscard]] std::filesystem::path at(const std::string& relative) const {
        return relative.empty() ? std::filesystem::path() : folder_ / relative;
    }

    TempFolder folder_;
};

TEST_P(ResourceRoot, IsTheFirstPlaceThatApplies) {
    const RootCase& c = GetParam();
    engine::ResourceRootSearch search;
    search.chosen = at(c.chosen);
    search.executable = at(c.executable);
    search.besideExecutable = "../share/game";
    search.buildTree = at(c.buildTree);
    search.sourceTree = at("checkout/resources");
    search.installed = at(c.installed);
    EXPECT_EQ(engine::findResourceRoot(search), at(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Places, ResourceRoot,
    ::testing::Values(
        RootCase{"ChosenFolderIsTakenEvenIfMissing", "nowhere", "unpacked/usr/bin/game",
                 "checkout/build", "prefix/share/game", "nowhere"},
        RootCase{"UnpackedPackageUsesTheFolderBesideIt", "", "unpacked/usr/bin/game",
                 "checkout/build", "prefix/share/game", "unpacked/usr/share/game"},
        RootCase{"BuildTreeProgramUsesTheCheckoutOverAnInstall", "", "checkout/build/host/game",
                 "checkout/build", "prefix/share/game", "checkout/resources"},
        RootCase{"BuildTreeNamedThroughALinkStillMatches", "", "checkout/build/host/game",
                 "build-link", "", "checkout/resources"},
        RootCase{"StageInstalledInTheBuildTreeUsesItsOwnFiles", "", "checkout/build/stage/bin/game",
                 "checkout/build", "", "checkout/build/stage/share/game"},
        RootCase{"FolderSharingTheBuildTreesNameIsNotInIt", "", "checkout/build-other/host/game",
                 "checkout/build", "prefix/share/game", "prefix/share/game"},
        RootCase{"ProgramWithoutItsFilesUsesTheInstallPrefix", "", "bare/usr/bin/game",
                 "checkout/build", "prefix/share/game", "prefix/share/game"},
        RootCase{"NothingFoundNamesThePlaceBesideTheProgram", "", "bare/usr/bin/game",
                 "checkout/build", "noprefix/share/game", "bare/usr/share/game"},
        RootCase{"UnknownProgramUsesTheInstallPrefix", "", "", "checkout/build",
                 "noprefix/share/game", "noprefix/share/game"},
        RootCase{"UnknownProgramWithoutAPrefixUsesTheCheckout", "", "", "checkout/build", "",
                 "checkout/resources"}),
    CaseName());

TEST(ExecutablePath, IsThisTestProgram) {
    const std::filesystem::path self = engine::executablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "engine_services_tests");
}

}  // namespace

#pragma once
// Resource files: a search path of folders under a resource root, and reading what they hold.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The places a program's resource root may be, in the order they are tried (findResourceRoot).
// Empty entries are skipped.
struct ResourceRootSearch {
    std::filesystem::path chosen;      // given by the user ($TRELLINE_RESOURCES): taken as it is
    std::filesystem::path executable;  // the running program, symbolic links resolved
    std::filesystem::path besideExecutable;  // relative to the program's folder ("../share/x")
    // A program inside `buildTree` reads `sourceTree`, so a build runs on the checkout's files
    // even where an installed copy exists.
    std::filesystem::path buildTree;
    std::filesystem::path sourceTree;
    std::filesystem::path installed;  // the install prefix's data folder
};

// The resource root: `chosen` if set; else the first of these that applies: the folder beside the
// program if it exists (an install unpacked anywhere), the source tree for a program in the build
// tree, the installed folder if it exists. When none does, the place beside the program (or
// `installed`, or `sourceTree`, the first one known), so a missing file is reported where an
// installed program expects it: an installed program never falls back to the source tree, so a
// package that leaves its resources out fails where it is run.
std::filesystem::path findResourceRoot(const ResourceRootSearch& search);
// The running program's own file (from /proc/self/exe), or empty when the system does not say.
std::filesystem::path executablePath();

class FileUtils {
  public:
    // The process-wide instance. Its root is findResourceRoot's answer for $TRELLINE_RESOURCES and
    // the places compiled in (TRELLINE_DEFAULT_RESOURCE_DIR and its siblings, set by the build).
    static FileUtils* getInstance();

    void setResourceRoot(std::filesystem::path root);
    [[nodiscard]] const std::filesystem::path& resourceRoot() const { return root_; }
    // Appends a folder (relative to the root, or absolute) to the end of the search path.
    void addSearchPath(const std::string& folder, bool front = false);
    void setSearchPaths(std::vector<std::string> folders);
    [[nodiscard]] const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // The first existing file named `file` in the search path (an absolute path is taken as it is),
    // or an empty text.
    [[nodiscard]] std::string fullPathForFilename(const std::string& file) const;
    [[nodiscard]] bool isFileExist(const std::string& file) const;
    [[nodiscard]] std::optional<std::string> readText(const std::string& file) const;

  private:
    std::filesystem::path root_;
    std::vector<std::string> searchPaths_;
};

// Property lists (engine/property_list.h reads them).
namespace plist {

// The top-level dictionary's entries whose values are strings (others are skipped). An error
// (missing file, malformed plist, top level not a dictionary) comes back as nullopt with `error`
// set.
std::optional<std::map<std::string, std::string>> readStringDictionary(
    const std::string& fullPath, std::string* error = nullptr);

}  // namespace plist

// The device's language as an ISO 639-1 code ("en", "es", "fr", ...), from the override if set,
// else from LC_ALL / LC_MESSAGES / LANG; "en" when nothing says.
std::string deviceLanguage();
// A command-line override (--lang es); empty clears it.
void setDeviceLanguageOverride(const std::string& code);

}  // namespace engine

#pragma once
// Resource files: a search path of folders under a resource root, and reading what they hold.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
  public:
    // The process-wide instance. Its root is $TRELLINE_RESOURCES when set, else the folder compiled
    // in.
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

// Property lists (XML or binary) through libplist.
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

// The resource search path: folders under one resource root, searched in order.
#include "engine/file_utils.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "engine/whole_file.h"

#ifndef TRELLINE_DEFAULT_RESOURCE_DIR
#define TRELLINE_DEFAULT_RESOURCE_DIR "resources"
#endif
// Where an installed program keeps its resources, and the build folder that is not an install.
#ifndef TRELLINE_BUILD_TREE
#define TRELLINE_BUILD_TREE ""
#endif
#ifndef TRELLINE_RESOURCE_DIR_BESIDE_EXECUTABLE
#define TRELLINE_RESOURCE_DIR_BESIDE_EXECUTABLE ""
#endif
#ifndef TRELLINE_INSTALLED_RESOURCE_DIR
#define TRELLINE_INSTALLED_RESOURCE_DIR ""
#endif

namespace engine {

namespace {

std::filesystem::path defaultResourceRoot() {
    ResourceRootSearch search;
    const char* fromEnvironment = std::getenv("TRELLINE_RESOURCES");
    if (fromEnvironment != nullptr) search.chosen = fromEnvironment;
    search.executable = executablePath();
    search.buildTree = TRELLINE_BUILD_TREE;
    search.sourceTree = TRELLINE_DEFAULT_RESOURCE_DIR;
    search.besideExecutable = TRELLINE_RESOURCE_DIR_BESIDE_EXECUTABLE;
    search.installed = TRELLINE_INSTALLED_RESOURCE_DIR;
    return findResourceRoot(search);
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// Whether `path` lies in `folder`, both taken with symbolic links resolved as far as they exist.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    const std::filesystem::path outer = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    auto innerPart = inner.begin();
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        // A trailing separator shows up as an empty last element.
        if (outerPart->empty() && std::next(outerPart) == outer.end()) break;
        if (innerPart == inner.end() || *innerPart != *outerPart) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path findResourceRoot(const ResourceRootSearch& search) {
    if (!search.chosen.empty()) return search.chosen;
    std::filesystem::path beside;
    if (!search.executable.empty() && !search.besideExecutable.empty()) {
        beside = (search.executable.parent_path() / search.besideExecutable).lexically_normal();
    }
    if (isDirectory(beside)) return beside;
    if (!search.executable.empty() && !search.buildTree.empty() && !search.sourceTree.empty() &&
        isInside(search.executable, search.buildTree)) {
        return search.sourceTree;
    }
    if (isDirectory(search.installed)) return search.installed;
    if (!beside.empty()) return beside;
    if (!search.installed.empty()) return search.installed;
    return search.sourceTree;
}

std::filesystem::path executablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self;
}

FileUtils* FileUtils::getInstance() {
    static FileUtils instance = [] {
        FileUtils made;
        made.setResourceRoot(defaultResourceRoot());
        return made;
    }();
    return &instance;
}

void FileUtils::setResourceRoot(std::filesystem::path root) {
    root_ = std::move(root);
}

void FileUtils::addSearchPath(const std::string& folder, bool front) {
    // A folder already on the path stays where it is, so a repeated start-up does not grow the
    // path.
    if (std::find(searchPaths_.begin(), searchPaths_.end(), folder) != searchPaths_.end()) return;
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), folder);
    } else {
        searchPaths_.push_back(folder);
    }
}

void FileUtils::setSearchPaths(std::vector<std::string> folders) {
    searchPaths_ = std::move(folders);
}

// Each search folder is tried in order, then the root itself, so files at the top of the resources
// (text tables, say) are found whatever folders are on the path.
std::string FileUtils::fullPathForFilename(const std::string& file) const {
    if (file.empty()) return {};
    const std::filesystem::path asGiven(file);
    if (asGiven.is_absolute()) return isRegularFile(asGiven) ? file : std::string();
    for (const std::string& folder : searchPaths_) {
        const std::filesystem::path base(folder);
        const std::filesystem::path candidate =
            (base.is_absolute() ? base : root_ / base) / asGiven;
        if (isRegularFile(candidate)) return candidate.lexically_normal().string();
    }
    const std::filesystem::path atRoot = root_ / asGiven;
    if (isRegularFile(atRoot)) return atRoot.lexically_normal().string();
    return {};
}

bool FileUtils::isFileExist(const std::string& file) const {
    return !fullPathForFilename(file).empty();
}

std::optional<std::string> FileUtils::readText(const std::string& file) const {
    const std::string path = fullPathForFilename(file);
    if (path.empty()) return std::nullopt;
    std::string text;
    if (readWholeFile(path, text) != WholeFileStatus::Read) return std::nullopt;
    return text;
}

}  // namespace engine

// The resource search path: folders under one resource root, searched in order.
#include "engine/file_utils.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef TRELLINE_DEFAULT_RESOURCE_DIR
#define TRELLINE_DEFAULT_RESOURCE_DIR "resources"
#endif

namespace engine {

namespace {

std::filesystem::path defaultResourceRoot() {
    const char* fromEnvironment = std::getenv("TRELLINE_RESOURCES");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return TRELLINE_DEFAULT_RESOURCE_DIR;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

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
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace engine

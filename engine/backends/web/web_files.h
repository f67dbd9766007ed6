#pragma once
// Reading a whole file of the page's packed file system.
#include <optional>
#include <string>
#include <vector>

namespace engine::web {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::vector<unsigned char>> readWholeFile(const std::string& fullPath);

}  // namespace engine::web

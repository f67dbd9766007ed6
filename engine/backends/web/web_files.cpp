/*
 * Reads a whole file in binary mode; an empty file gives an empty vector, while an empty path, a
 * failed opening or a read error gives nothing.
 */
#include "web_files.h"

#include <fstream>
#include <iterator>

namespace engine::web {

std::optional<std::vector<unsigned char>> readWholeFile(const std::string& fullPath) {
    if (fullPath.empty()) return std::nullopt;
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace engine::web

// Property-list files: read whole, checked for the forms the XML reader does not take, parsed.
#include <cstdint>
#include <fstream>
#include <iterator>

#include "engine/property_list.h"

namespace engine::plist {

namespace {

// Property lists the engine reads are a few kilobytes; a file far larger is not one of them, and
// is refused before it is read into memory.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;

}  // namespace

std::optional<Value> readFile(const std::string& fullPath, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = "cannot open '" + fullPath + "'";
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        error = "'" + fullPath + "' is too large for a property list";
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + fullPath + "'";
        return std::nullopt;
    }
    if (bytes.empty()) {
        error = "'" + fullPath + "' is empty, expected a property list";
        return std::nullopt;
    }
    const std::string invalid = "'" + fullPath + "' is not a valid property list: ";
    if (bytes.starts_with("bplist")) {
        error = invalid + "it is in the binary form, and only XML property lists are read";
        return std::nullopt;
    }
    if (bytes.find('\0') != std::string::npos) {
        error = invalid + "it holds a NUL byte";
        return std::nullopt;
    }
    ParseResult parsed = parseXml(bytes);
    if (!parsed.root) {
        error = invalid + parsed.error;
        return std::nullopt;
    }
    return std::move(*parsed.root);
}

}  // namespace engine::plist

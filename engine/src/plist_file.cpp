// Property-list files: read whole, checked for the forms the XML reader does not take, parsed.
#include <cstdint>

#include "engine/property_list.h"
#include "engine/whole_file.h"

namespace engine::plist {

namespace {

// Property lists the engine reads are a few kilobytes; a file far larger is not one of them, and
// is refused before it is read into memory.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;

}  // namespace

std::optional<Value> readFile(const std::string& fullPath, std::string& error) {
    std::string bytes;
    switch (readWholeFile(fullPath, bytes, nullptr, kMaxFileBytes)) {
        case WholeFileStatus::Read:
            break;
        case WholeFileStatus::TooLarge:
            error = "'" + fullPath + "' is too large for a property list";
            return std::nullopt;
        case WholeFileStatus::CannotRead:
            error = "cannot read '" + fullPath + "'";
            return std::nullopt;
        case WholeFileStatus::Missing:
        case WholeFileStatus::NotRegular:
        case WholeFileStatus::CannotOpen:
            error = "cannot open '" + fullPath + "'";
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

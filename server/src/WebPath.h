#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace trelline::server {

// A request target that names no file to serve: the status to answer with and why, for the body
// and the verbose log.
struct WebPathRefusal {
    int status = 404;  // 400 malformed, 404 nothing to serve there, 414 target too long
    std::string why;
};

// The longest request target looked at; a longer one is refused with 414.
inline constexpr std::size_t kMaxWebTarget = 2048;

// The file under `root` that an HTTP request target ("/trelline.js?x=1") names, or why there is
// none. `root` must be canonical (absolute, no symbolic links). The query is ignored; the path is
// percent-decoded; ".." segments, NUL and control characters, backslashes and slashes written as
// %2F or %5C are refused (400); empty and "." segments are skipped; a name starting with a dot is
// never served (404). A folder (the target "/" included) is served by its index.html; the root
// also by trelline.html. The result is the file with every symbolic link resolved, and it must
// lie inside `root` and be a regular file, else 404: a link pointing out of the folder serves
// nothing.
std::variant<std::filesystem::path, WebPathRefusal> resolveWebPath(
    const std::filesystem::path& root, std::string_view target);

}  // namespace trelline::server

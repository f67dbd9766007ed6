/*
 * Turns a request target into a file below the root in two stages. The first works on text: the
 * target is cut at the query, split at '/', and each segment is decoded and checked. The second
 * asks the file system, where regularFileInside resolves links and compares the real path with the
 * root. The order matters, because names are joined to the root only after their decoded form has
 * passed the checks.
 */
#include "WebPath.h"

#include <optional>
#include <system_error>
#include <vector>

namespace trelline::server {
namespace {

namespace fs = std::filesystem;

// Returns -1 for anything but a hex digit, which decodeSegment tests before it uses the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One segment of the path, percent-decoded; the refusal when it cannot be used as a file name.
std::variant<std::string, WebPathRefusal> decodeSegment(std::string_view raw) {
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // The length test comes first, so that raw[i + 1] and raw[i + 2] exist: "%4" at the
            // end has only 2 characters left.
            if (raw.size() - i < 3 || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0)
                return WebPathRefusal{400, "a broken %-escape in the path"};
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. The result is not scanned again, so "%2541"
            // becomes the name "%41".
            c = static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
            if (c == '/' || c == '\\')
                return WebPathRefusal{400, "a slash written as a %-escape in the path"};
        } else if (c == '\\') {
            return WebPathRefusal{400, "a backslash in the path"};
        }
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return WebPathRefusal{400, "a control character in the path"};
        name += c;
    }
    return name;
}

// Whether `path` is `root` or lies below it (both canonical).
bool isInside(const fs::path& root, const fs::path& path) {
    // Compares whole elements, not text, so /srv/web2 is not inside /srv/web.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // the empty last element of a root ending in '/'
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

std::optional<fs::path> regularFileInside(const fs::path& root, const fs::path& candidate) {
    std::error_code ec;
    // Fails for a path that does not exist, so a missing file ends here as well.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !isInside(root, real)) return std::nullopt;
    if (!fs::is_regular_file(real, ec) || ec) return std::nullopt;
    return real;
}

}  // namespace

std::variant<fs::path, WebPathRefusal> resolveWebPath(const fs::path& root,
                                                      std::string_view target) {
    if (target.size() > kMaxWebTarget)
        return WebPathRefusal{
            414, "the request target is longer than " + std::to_string(kMaxWebTarget) + " bytes"};
    if (target.empty() || target.front() != '/')
        return WebPathRefusal{400, "the request target is not a path starting with '/'"};
    target = target.substr(0, target.find_first_of("?#"));

    std::vector<std::string> segments;
    bool folder = true;  // the target ends in a folder (nothing, or '/', after the last name)
    while (!target.empty()) {
        target.remove_prefix(1);  // the '/'
        const std::string_view raw = target.substr(0, target.find('/'));
        target.remove_prefix(raw.size());
        auto decoded = decodeSegment(raw);
        if (auto* refusal = std::get_if<WebPathRefusal>(&decoded)) return *refusal;
        std::string& name = std::get<std::string>(decoded);
        // "/a/" and "/a/." leave this true, "/a/b" leaves it false.
        folder = name.empty() || name == ".";
        if (folder) continue;
        // Tested on the decoded name, so "%2e%2e" is refused too.
        if (name == "..") return WebPathRefusal{400, "a '..' segment in the path"};
        if (name.front() == '.')
            return WebPathRefusal{404, "names starting with '.' are not served"};
        segments.push_back(std::move(name));
    }

    fs::path candidate = root;
    for (const std::string& name : segments) candidate /= name;
    std::error_code ec;
    // A directory named without its final '/' falls through to the index pages below.
    if (!folder && !fs::is_directory(candidate, ec)) {
        if (auto file = regularFileInside(root, candidate)) return *file;
        return WebPathRefusal{404, "no such file"};
    }
    // A folder: its index page, and for the root the game's page too.
    std::vector<fs::path> pages{candidate / "index.html"};
    // No segments means the root itself, also for "//" or "/."; index.html is tried first.
    if (segments.empty()) pages.push_back(candidate / "trelline.html");
    for (const fs::path& page : pages) {
        if (auto file = regularFileInside(root, page)) return *file;
    }
    return WebPathRefusal{404, "a folder without an index.html (folders are not listed)"};
}

}  // namespace trelline::server

#pragma once
// Keeping a damaged file: it is moved to a free name beside it instead of being overwritten, so
// that nothing the user had is lost.
#include <filesystem>
#include <optional>

namespace engine {

// The system call that gives a file a second name; the system's link(2) but for tests.
using LinkCall = int (*)(const char* existing, const char* added);

// Moves `file` to the first free "<name>.corrupt", "<name>.corrupt-2", ... "<name>.corrupt-100"
// beside it and returns the new path; nothing when it could not be moved (it then stays where it
// is). No earlier copy is ever replaced: the new name is made with link(2), which fails on a name
// already taken, and the old one removed after. Where the file system has no hard links (the
// browser's answers EMLINK; some mounted ones EPERM or ENOTSUP) the file is renamed onto a name
// found free just before: another process could take that name in between, which nothing does in
// the browser, the one place this path is the rule.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& file,
                                                  LinkCall link = nullptr);

}  // namespace engine

/*
 * Moves a file to the first free name beside it, ending in .corrupt or in .corrupt-2 up to
 * .corrupt-100, and returns that name, or nullopt.
 */
#include "engine/file_set_aside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace engine {

namespace {

bool hasNoHardLinks(int error) {
    // ENOTSUP is EOPNOTSUPP on Linux and in the browser's C library.
    return error == EMLINK || error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& file,
                                                  LinkCall link) {
    if (link == nullptr) link = ::link;
    constexpr int kMaxCopies = 100;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path target = file;
        target += n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n);
        // link fails with EEXIST when the name is taken, so testing and claiming it are one step.
        if (link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        if (!hasNoHardLinks(errno)) return std::nullopt;
        // rename would silently replace an existing target, so the name is looked up first; lstat
        // counts a dangling symbolic link as taken too.
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) continue;
        if (errno != ENOENT) return std::nullopt;
        if (::rename(file.c_str(), target.c_str()) == 0) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine

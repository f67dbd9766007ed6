#pragma once
// Reading a whole file into memory with plain system calls. The engine's files (property lists,
// settings, fonts, input scripts) are read whole; doing it without the C++ streams keeps the
// library's locale machinery, and the memory it pages in, out of the program.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace engine {

enum class WholeFileStatus {
    Read,        // the bytes are in the destination
    Missing,     // nothing at the path (or a folder on the way is not one)
    NotRegular,  // a folder, a device, a pipe or a socket: refused without reading
    TooLarge,    // bigger than the most the caller takes; refused from its size, before reading
    CannotOpen,  // there, but open(2) refused it (no permission, say)
    CannotRead,  // opened, but fstat(2) or read(2) failed
};

// Any size is taken.
inline constexpr std::uintmax_t kAnyFileSize = std::numeric_limits<std::uintmax_t>::max();

// Reads the regular file at `path` into `bytes`, replacing what it held, normally with one read(2)
// of the size fstat(2) gives (a file that says it is empty, as the kernel's own files do, is read
// until its end). A file over `maxBytes` is refused from its size, before it is read. Anything but
// Read leaves `bytes` empty and, when `error` is given, sets it to a short reason: "no such file",
// "not a regular file", "too large (N bytes, more than M)" (for a file with no size, "too large
// (more than M bytes)" once it is past M), "cannot open: <reason>" or "cannot read: <reason>" (the
// system's words for the error). Safe to call from several threads at once.
WholeFileStatus readWholeFile(const std::string& path, std::string& bytes,
                              std::string* error = nullptr, std::uintmax_t maxBytes = kAnyFileSize);
WholeFileStatus readWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                              std::string* error = nullptr, std::uintmax_t maxBytes = kAnyFileSize);

}  // namespace engine

// Reading a whole file with open, fstat and read.
#include "engine/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// The first block read from a file that gives no size; doubled while the file goes on.
constexpr std::size_t kFirstUnsizedBlock = 4096;

// Closes the file however the read ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

int openForReading(const std::string& path) {
    // O_NONBLOCK so that a named pipe with no writer does not hold the open until one comes; it is
    // refused once fstat says what it is, and reading a regular file ignores the flag.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// strerror_r gives the words in a buffer of the caller's, so that files read on several threads at
// once do not share one; GNU's form returns them, the POSIX form (the browser's C library) fills
// the buffer.
[[maybe_unused]] const char* errorWords(const char* returned, const char*) {
    return returned;
}
[[maybe_unused]] const char* errorWords(int returned, const char* buffer) {
    return returned == 0 ? buffer : "unknown error";
}

std::string withReason(const char* what, int code) {
    char buffer[256] = {};
    return std::string(what) + ": " + errorWords(::strerror_r(code, buffer, sizeof buffer), buffer);
}

template <class Bytes>
WholeFileStatus readInto(const std::string& path, Bytes& bytes, std::string* error,
                         std::uintmax_t maxBytes) {
    bytes.clear();
    auto fail = [&](WholeFileStatus status, std::string reason) {
        bytes = Bytes();  // gives back what a failed read had taken
        if (error != nullptr) *error = std::move(reason);
        return status;
    };

    const Descriptor fd(openForReading(path));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            return fail(WholeFileStatus::Missing, "no such file");
        }
        return fail(WholeFileStatus::CannotOpen, withReason("cannot open", code));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return fail(WholeFileStatus::CannotRead, withReason("cannot read", errno));
    }
    if (!S_ISREG(info.st_mode)) return fail(WholeFileStatus::NotRegular, "not a regular file");
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes || size > bytes.max_size()) {
        return fail(WholeFileStatus::TooLarge, "too large (" + std::to_string(size) +
                                                   " bytes, more than " + std::to_string(maxBytes) +
                                                   ")");
    }

    // A file whose size is known is read in one go; one that says it is empty (the kernel's own
    // files do) is read in growing blocks until its end, up to one byte past the most taken so
    // that a longer one is noticed.
    const bool sized = size != 0;
    const std::uintmax_t unsizedLimit = std::min<std::uintmax_t>(
        maxBytes == kAnyFileSize ? maxBytes : maxBytes + 1, bytes.max_size());
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (sized) break;
            if (bytes.size() >= unsizedLimit) break;
            const std::uintmax_t grown =
                std::max<std::uintmax_t>(kFirstUnsizedBlock, std::uintmax_t{bytes.size()} * 2);
            bytes.resize(static_cast<std::size_t>(std::min(grown, unsizedLimit)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(WholeFileStatus::CannotRead, withReason("cannot read", errno));
        }
        if (got == 0) break;  // the end; sooner than fstat said when the file shrank meanwhile
        done += static_cast<std::size_t>(got);
    }
    if (done > maxBytes) {
        return fail(WholeFileStatus::TooLarge,
                    "too large (more than " + std::to_string(maxBytes) + " bytes)");
    }
    bytes.resize(done);
    return WholeFileStatus::Read;
}

}  // namespace

WholeFileStatus readWholeFile(const std::string& path, std::string& bytes, std::string* error,
                              std::uintmax_t maxBytes) {
    return readInto(path, bytes, error, maxBytes);
}

WholeFileStatus readWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                              std::string* error, std::uintmax_t maxBytes) {
    return readInto(path, bytes, error, maxBytes);
}

}  // namespace engine

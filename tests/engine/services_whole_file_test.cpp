// Reading a whole file: every byte of a regular file (NULs and all), nothing but a short reason for
// anything else, and a file over the most the caller takes refused from its size alone.
#include "engine/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services_test_support.h"

namespace {

using engine::readWholeFile;
using engine::WholeFileStatus;
using services_test::TempFolder;
using services_test::writeFile;

// A file of `size` bytes that takes no room on disk: reading it all would take seconds and that
// much memory, so only a reader that refuses it from its size passes quickly.
void writeSparseFile(const std::filesystem::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    const int failed = ::ftruncate(fd, size);
    ::close(fd);
    if (failed != 0) throw std::runtime_error("cannot size " + path.string());
}

std::string withNuls() {
    std::string bytes("a\0b\0\0c", 6);
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i % 7 == 0 ? 0 : 'A' + i % 26);
    bytes += '\0';
    return bytes;
}

struct ReadCase {
    const char* name;
    // Makes what is read under the test's folder and gives its path.
    std::function<std::filesystem::path(const TempFolder&)> make;
    std::uintmax_t maxBytes;
    WholeFileStatus status;
    std::string error;  // the whole reason; empty when the read succeeds
    std::string bytes;  // what a successful read gives
};

class WholeFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WholeFile, GivesTheBytesOrTheReason) {
    TempFolder folder;
    const std::string path = GetParam().make(folder).string();

    std::string text = "left from before";
    std::string error;
    EXPECT_EQ(readWholeFile(path, text, &error, GetParam().maxBytes), GetParam().status);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(text.size(), GetParam().bytes.size());
    EXPECT_EQ(text, GetParam().bytes);

    std::vector<unsigned char> raw(3, 0xff);
    error.clear();
    EXPECT_EQ(readWholeFile(path, raw, &error, GetParam().maxBytes), GetParam().status);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(std::string(raw.begin(), raw.end()), GetParam().bytes);

    // Without a place for the reason, only the status.
    EXPECT_EQ(readWholeFile(path, text, nullptr, GetParam().maxBytes), GetParam().status);
}

std::filesystem::path file(const TempFolder& folder, const std::string& bytes) {
    writeFile(folder / "file", bytes);
    return folder / "file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFile,
    ::testing::Values(
        ReadCase{"Text", [](const TempFolder& f) { return file(f, "line one\nline two"); },
                 engine::kAnyFileSize, WholeFileStatus::Read, "", "line one\nline two"},
        ReadCase{"NulBytesAreReadToTheEnd", [](const TempFolder& f) { return file(f, withNuls()); },
                 engine::kAnyFileSize, WholeFileStatus::Read, "", withNuls()},
        ReadCase{"EmptyFileIsReadAsNothing", [](const TempFolder& f) { return file(f, ""); },
                 engine::kAnyFileSize, WholeFileStatus::Read, "", ""},
        ReadCase{"ExactlyTheMost", [](const TempFolder& f) { return file(f, "0123456789"); }, 10,
                 WholeFileStatus::Read, "", "0123456789"},
        ReadCase{"OneByteOverTheMost", [](const TempFolder& f) { return file(f, "0123456789!"); },
                 10, WholeFileStatus::TooLarge, "too large (11 bytes, more than 10)", ""},
        ReadCase{"HugeFileIsRefusedBeforeItIsRead",
                 [](const TempFolder& f) {
                     writeSparseFile(f / "huge", off_t{8} << 30);
                     return f / "huge";
                 },
                 64u << 20, WholeFileStatus::TooLarge,
                 "too large (8589934592 bytes, more than 67108864)", ""},
        ReadCase{"Missing", [](const TempFolder& f) { return f / "absent"; }, engine::kAnyFileSize,
                 WholeFileStatus::Missing, "no such file", ""},
        ReadCase{"MissingFolderOnTheWay", [](const TempFolder& f) { return f / "absent/file"; },
                 engine::kAnyFileSize, WholeFileStatus::Missing, "no such file", ""},
        ReadCase{"AFileOnTheWay", [](const TempFolder& f) { return file(f, "x") / "inside"; },
                 engine::kAnyFileSize, WholeFileStatus::Missing, "no such file", ""},
        ReadCase{"Folder", [](const TempFolder& f) { return f.path(); }, engine::kAnyFileSize,
                 WholeFileStatus::NotRegular, "not a regular file", ""},
        // With no writer, opening a named pipe for reading would wait for one.
        ReadCase{"NamedPipeIsRefusedWithoutWaiting",
                 [](const TempFolder& f) {
                     if (::mkfifo((f / "pipe").c_str(), 0600) != 0) {
                         throw std::runtime_error("mkfifo failed");
                     }
                     return f / "pipe";
                 },
                 engine::kAnyFileSize, WholeFileStatus::NotRegular, "not a regular file", ""},
        ReadCase{"Device", [](const TempFolder&) { return std::filesystem::path("/dev/zero"); },
                 engine::kAnyFileSize, WholeFileStatus::NotRegular, "not a regular file", ""}),
    services_test::CaseName());

// The kernel's own files say they are empty and still have bytes to give.
TEST(WholeFileOfTheKernel, IsReadToItsEndDespiteItsSizeOfNothing) {
    std::string text;
    std::string error;
    ASSERT_EQ(readWholeFile("/proc/self/status", text, &error), WholeFileStatus::Read) << error;
    EXPECT_TRUE(text.starts_with("Name:")) << text;
    EXPECT_EQ(text.back(), '\n');

    std::string maps;
    ASSERT_EQ(readWholeFile("/proc/self/maps", maps, &error), WholeFileStatus::Read) << error;
    ASSERT_GT(maps.size(), 100u);
    EXPECT_EQ(readWholeFile("/proc/self/maps", text, &error, 100), WholeFileStatus::TooLarge);
    EXPECT_EQ(error, "too large (more than 100 bytes)");
    EXPECT_TRUE(text.empty());
}

TEST(WholeFileWithoutPermission, GivesTheSystemsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
    TempFolder folder;
    writeFile(folder / "locked", "secret");
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::none);
    std::string text;
    std::string error;
    EXPECT_EQ(readWholeFile((folder / "locked").string(), text, &error),
              WholeFileStatus::CannotOpen);
    EXPECT_EQ(error, "cannot open: Permission denied");
    EXPECT_TRUE(text.empty());
}

}  // namespace

// The log sink: one tagged line on standard error per entry, its priority from the level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "PhotonConsole.h"

namespace {

// Captures what the process writes to standard error while it lives.
class StderrCapture {
  public:
    StderrCapture() {
        // Text still buffered from before the capture must go to the real stream, or it would turn
        // up in the file.
        std::fflush(stderr);
        saved_ = dup(fileno(stderr));
        file_ = std::tmpfile();
        dup2(fileno(file_), fileno(stderr));
    }
    ~StderrCapture() {
        // Does nothing if text() has already restored the stream; otherwise standard error must be
        // put back before the file closes.
        restore();
        std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture as well as reading it: standard error is restored first, so anything
    // written later is not recorded. The rewind is needed because the writes left the shared file
    // offset at the end.
    std::string text() {
        restore();
        std::string captured;
        std::rewind(file_);
        char chunk[512];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) captured.append(chunk, got);
        return captured;
    }

  private:
    void restore() {
        // A negative saved_ means the stream is already back, so text() and the destructor can
        // both call this.
        if (saved_ < 0) return;
        // Flushed while the descriptor still points at the file; after the dup2 the buffered text
        // would miss the capture.
        std::fflush(stderr);
        dup2(saved_, fileno(stderr));
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

struct LevelCase {
    const char* name;
    int level;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LevelCase& levelCase, std::ostream* out) {
    *out << levelCase.name;
}

class LogSinkLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(LogSinkLevels, AnEntryBecomesOneTaggedLineAtItsPriority) {
    StderrCapture capture;
    PhotonConsole::get()->debugReturn(GetParam().level, L"room ñ 4");
    EXPECT_EQ(capture.text(), GetParam().expected);
}

// Level 0 takes the F tag with no complaint, while 5 and -1 lie outside 0 to 4 and put an extra
// "unknown log level" line before the entry.
INSTANTIATE_TEST_SUITE_P(
    PhotonConsole, LogSinkLevels,
    testing::Values(
        LevelCase{"Errors", 1, "E/Photon-Demo: room ñ 4\n"},
        LevelCase{"Warnings", 2, "W/Photon-Demo: room ñ 4\n"},
        LevelCase{"Info", 3, "I/Photon-Demo: room ñ 4\n"},
        LevelCase{"All", 4, "D/Photon-Demo: room ñ 4\n"},
        LevelCase{"Off", 0, "F/Photon-Demo: room ñ 4\n"},
        LevelCase{"AboveAll", 5, "F/Photon-Demo: unknown log level\nF/Photon-Demo: room ñ 4\n"},
        LevelCase{"Negative", -1, "F/Photon-Demo: unknown log level\nF/Photon-Demo: room ñ 4\n"}),
    [](const testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST(PhotonConsole, ProgressLinesGoNowhere) {
    StderrCapture capture;
    PhotonConsole::get()->write(L"s1 ");
    PhotonConsole::get()->writeLine(L"connecting to Photon");
    PhotonConsole::get()->update();
    EXPECT_EQ(capture.text(), "");
}

TEST(PhotonConsole, IsOneSinkForTheWholeProcess) {
    EXPECT_EQ(PhotonConsole::get(), PhotonConsole::get());
}

// Wide output on stderr would fix the stream's orientation and silence narrow writers after it.
TEST(PhotonConsole, NarrowWritersStillReachStandardErrorAfterAnEntry) {
    StderrCapture capture;
    PhotonConsole::get()->debugReturn(1, L"first");
    // The result goes unchecked: a refused write shows as a line missing from the captured text.
    std::fputs("narrow after\n", stderr);
    EXPECT_EQ(capture.text(), "E/Photon-Demo: first\nnarrow after\n");
}

}  // namespace

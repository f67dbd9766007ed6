#pragma once
// A real `trelline` running in the background on the real clock, with offscreen video, dummy
// audio, a settings folder of its own and a default room-server address the test gives
// ($TRELLINE_SERVER_URL), until the test closes its window (SIGTERM, which the program takes as
// the window closing). Its log is read back as it grows.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace programtest {

// Generous: the programs may run under sanitizers on a busy machine. Only a broken build waits
// this long.
inline constexpr std::chrono::seconds kLimit{60};

// How often `part` occurs in `text`.
inline int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One `trelline` running in the background, its log going to a file in its scratch folder.
class RunningProgram {
  public:
    explicit RunningProgram(const std::string& defaultServerUrl,
                            std::vector<std::string> arguments = {}) {
        logPath_ = scratch_.file("stderr.txt");
        pid_ = startProgram(scratch_, defaultServerUrl, arguments);
        if (pid_ < 0) throw std::runtime_error(std::string("cannot start ") + TRELLINE_PROGRAM);
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    [[nodiscard]] std::string log() const { return readFile(logPath_); }

    // Waits until the log holds `part` at least `times` times.
    bool waitForLog(const std::string& part, int times = 1) const {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (count(log(), part) < times) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Closes the window and waits for the program to end; its exit status, or nothing when it
    // did not end normally in time.
    std::optional<int> close() {
        if (pid_ <= 0) return std::nullopt;
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + kLimit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

  private:
    ScratchDir scratch_;
    std::string logPath_;
    pid_t pid_ = -1;
};

}  // namespace programtest

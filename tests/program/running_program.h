#pragma once
// A real `trelline` running in the background on the real clock, with offscreen video, dummy
// audio, a settings folder of its own and a default room-server address the test gives
// ($TRELLINE_SERVER_URL), until the test closes its window (SIGTERM, which the program takes as
// the window closing). Its log is read back as it grows.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
        const std::string logFile = scratch_.file("stderr.txt");
        logPath_ = logFile;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            bool replaced = false;
            for (const char* name : {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "TRELLINE_CONFIG_DIR=",
                                     "TRELLINE_SERVER_URL="})
                replaced = replaced || variable.starts_with(name);
            if (!replaced) environment.push_back(variable);
        }
        environment.emplace_back("SDL_VIDEODRIVER=offscreen");
        environment.emplace_back("SDL_AUDIODRIVER=dummy");
        environment.push_back("TRELLINE_CONFIG_DIR=" + scratch_.file("config"));
        environment.push_back("TRELLINE_SERVER_URL=" + defaultServerUrl);

        std::vector<std::string> argv{TRELLINE_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> env;
        for (std::string& e : environment) env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, scratch_.file("stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const int failed =
            posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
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

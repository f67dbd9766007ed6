#pragma once
// trelline-server as a child process of a test: started on a free loopback port (the port it
// prints is read back), its log collected from standard error, stopped with a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace server_test {

class ServerProcess {
  public:
    // Starts the server with --port 0 and the given extra arguments, and waits (up to 10 s) for
    // the line announcing its port. Throws when the server does not come up.
    explicit ServerProcess(const std::vector<std::string>& extraArguments = {}) {
        std::vector<std::string> argv = {TRELLINE_SERVER, "--port", "0"};
        argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
        start(argv);
        const std::string line = readStdoutLine(std::chrono::seconds(10));
        const auto colon = line.rfind(':');
        if (line.find("listening on") == std::string::npos || colon == std::string::npos)
            throw std::runtime_error("server did not announce its port; said: '" + line +
                                     "', log: " + log());
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }

    // Runs the program with arguments and no port of its own choosing (for option checks).
    struct RawTag {};
    ServerProcess(RawTag, const std::vector<std::string>& arguments) : checkExit_(false) {
        std::vector<std::string> argv = {TRELLINE_SERVER};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        start(argv);
    }

    // Stops the server the way an operator would (SIGTERM) and fails the test if it does not
    // stop cleanly or if a sanitizer reported anything.
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            const auto status = waitForExit(std::chrono::seconds(10));
            if (!status) {
                ADD_FAILURE() << "the server did not stop within 10 s of SIGTERM";
                ::kill(pid_, SIGKILL);
                waitForExit(std::chrono::seconds(5));
            } else if (checkExit_ && (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)) {
                ADD_FAILURE() << "the server ended with wait status " << *status;
            }
        }
        if (stderrThread_.joinable()) stderrThread_.join();
        ::close(stdoutFd_);
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            if (stderr_.find(report) != std::string::npos)
                ADD_FAILURE() << "sanitizer report in the server log:\n" << stderr_;
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

    // Everything the server has logged so far.
    [[nodiscard]] std::string log() {
        std::lock_guard lock(mutex_);
        return stderr_;
    }
    // Waits (up to the limit) for a log line containing text.
    bool waitForLog(const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log().find(text) != std::string::npos;
    }

    [[nodiscard]] bool isRunning() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitStatus_ = status;
            pid_ = -1;
            return false;
        }
        return true;
    }

    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // The raw wait status once the process has ended within the limit. By then log() holds all
    // the process wrote: the reader of its standard error is finished (the pipe ends with it),
    // not merely behind.
    std::optional<int> waitForExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (isRunning()) {
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (stderrThread_.joinable()) stderrThread_.join();
        return exitStatus_;
    }

    // Reads one line of standard output ("" when none comes within the limit).
    std::string readStdoutLine(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string line;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{stdoutFd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c = 0;
            if (::read(stdoutFd_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

  private:
    void start(const std::vector<std::string>& argv) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int failed =
            ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        stdoutFd_ = out[0];
        const int errFd = err[0];
        if (failed != 0) {
            pid_ = -1;
            ::close(errFd);
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
        }
        stderrThread_ = std::thread([this, errFd] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(errFd, buffer, sizeof buffer);
                if (n <= 0) break;
                std::lock_guard lock(mutex_);
                stderr_.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(errFd);
        });
    }

    pid_t pid_ = -1;
    int exitStatus_ = 0;
    bool checkExit_ = true;
    int stdoutFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread stderrThread_;
    std::mutex mutex_;
    std::string stderr_;
};

}  // namespace server_test

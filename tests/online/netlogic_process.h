#pragma once
// Child processes for the online tests: the room server and the scripted clients, each started as
// its own program with its standard streams on pipes, read line by line.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace netlogic_test {

// A program running under the test, killed (if still running) when this object goes.
class ChildProcess {
  public:
    // Starts `argv[0]` with `argv` and the test's environment plus `extraEnvironment`
    // ("NAME=value"). stdout and stderr are read separately.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnvironment = {}) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> args = pointers(argv);
        std::vector<char*> env = pointers(environment);
        const int failed =
            posix_spawn(&pid_, argv.at(0).c_str(), &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        stdin_ = in[1];
        stdout_.fd = out[0];
        stderr_.fd = err[0];
        if (failed != 0) {
            pid_ = -1;
            close(stdout_.fd);
            close(stderr_.fd);
            throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(failed));
        }
        stdout_.start();
        stderr_.start();
    }

    ~ChildProcess() {
        kill(SIGKILL);
        wait();
        if (stdin_ >= 0) close(stdin_);
        // The pipes end with the child (and any grandchild holding them), which ends the drainers.
        stdout_.join();
        stderr_.join();
        close(stdout_.fd);
        close(stderr_.fd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        if (stdin_ < 0 ||
            ::write(stdin_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("cannot write to the child: " + line);
        }
    }

    void closeInput() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
    }

    // The next line of stdout, or nothing when none comes within `limit` (a safety net for a
    // broken case, not a measurement) or the stream ended.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = defaultLimit) {
        return stdout_.readLine(limit, stdoutLog_);
    }
    std::optional<std::string> readErrorLine(std::chrono::milliseconds limit = defaultLimit) {
        return stderr_.readLine(limit, stderrLog_);
    }

    // Reads stdout until a line satisfies `wanted`; returns it, or nothing. Every line read is
    // kept in stdoutLog().
    std::optional<std::string> readUntil(const std::function<bool(const std::string&)>& wanted,
                                         std::chrono::milliseconds limit = defaultLimit) {
        return until(stdout_, stdoutLog_, wanted, limit);
    }
    std::optional<std::string> readErrorUntil(const std::function<bool(const std::string&)>& wanted,
                                              std::chrono::milliseconds limit = defaultLimit) {
        return until(stderr_, stderrLog_, wanted, limit);
    }

    // Sends a command and collects the lines up to its "done" (or "timeout"/"error") answer.
    std::vector<std::string> command(const std::string& line) {
        writeLine(line);
        const std::size_t first = stdoutLog_.size();
        const auto end = readUntil([](const std::string& text) {
            return text.rfind("done ", 0) == 0 || text.rfind("timeout ", 0) == 0 ||
                   text.rfind("error ", 0) == 0;
        });
        std::vector<std::string> lines(stdoutLog_.begin() + static_cast<long>(first),
                                       stdoutLog_.end());
        if (!end) lines.emplace_back("(no answer)");
        return lines;
    }

    void kill(int signal) {
        if (pid_ > 0 && !exited_) ::kill(pid_, signal);
    }
    // Waits for the end; the exit status as waitpid gives it.
    int wait() {
        if (pid_ > 0 && !exited_) {
            waitpid(pid_, &status_, 0);
            exited_ = true;
        }
        return status_;
    }

    [[nodiscard]] const std::vector<std::string>& stdoutLog() const { return stdoutLog_; }
    [[nodiscard]] const std::vector<std::string>& stderrLog() const { return stderrLog_; }

    static constexpr std::chrono::milliseconds defaultLimit{20000};

  private:
    // Drains one stream on its own thread, so a chatty child never blocks on a full pipe.
    struct LineReader {
        int fd = -1;
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::string> lines;
        bool ended = false;
        std::thread drainer;

        void start() {
            drainer = std::thread([this] {
                std::string buffer;
                char chunk[4096];
                for (;;) {
                    const ssize_t got = ::read(fd, chunk, sizeof chunk);
                    if (got <= 0) break;
                    buffer.append(chunk, static_cast<std::size_t>(got));
                    std::size_t newline;
                    while ((newline = buffer.find('\n')) != std::string::npos) {
                        std::lock_guard lock(mutex);
                        lines.push_back(buffer.substr(0, newline));
                        buffer.erase(0, newline + 1);
                        arrived.notify_all();
                    }
                }
                std::lock_guard lock(mutex);
                if (!buffer.empty()) lines.push_back(buffer);
                ended = true;
                arrived.notify_all();
            });
        }

        void join() {
            if (drainer.joinable()) drainer.join();
        }

        std::optional<std::string> readLine(std::chrono::milliseconds limit,
                                            std::vector<std::string>& log) {
            std::unique_lock lock(mutex);
            if (!arrived.wait_for(lock, limit, [this] { return !lines.empty() || ended; }) ||
                lines.empty()) {
                return std::nullopt;
            }
            std::string line = std::move(lines.front());
            lines.pop_front();
            log.push_back(line);
            return line;
        }
    };

    static std::optional<std::string> until(LineReader& reader, std::vector<std::string>& log,
                                            const std::function<bool(const std::string&)>& wanted,
                                            std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto line = reader.readLine(left, log);
            if (!line) return std::nullopt;
            if (wanted(*line)) return line;
        }
    }

    static std::vector<char*> pointers(const std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (const auto& text : texts) result.push_back(const_cast<char*>(text.c_str()));
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    int stdin_ = -1;
    LineReader stdout_;
    LineReader stderr_;
    std::vector<std::string> stdoutLog_;
    std::vector<std::string> stderrLog_;
};

// The lines joined for a failure message.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

}  // namespace netlogic_test

/*
 * Starts a server as a child process, learns its port from the first line it prints, and ends it
 * on request or on destruction. The child's standard output goes to a pipe read only until that
 * line is complete, and its standard error goes to the log file. The constructor returns only once
 * a port is known; otherwise it throws, leaving no child behind.
 */
#include "ServerChild.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace load {

ServerChild::ServerChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& logFile, int cpu) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on descriptor 1 survives the exec, while both original pipe ends close by
    // themselves.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child inherits the CPUs of the thread that starts it.
    cpu_set_t before;
    CPU_ZERO(&before);
    pthread_getaffinity_np(pthread_self(), sizeof before, &before);
    if (cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<unsigned>(cpu), &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The child already has its CPU set, so the calling thread takes its own back.
    if (cpu >= 0) pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end gone, a child that exits early shows up as end of
    // file instead of a wait to the deadline.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 100 ms at a time, so the 10 second deadline is checked even when the child
        // prints nothing.
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(out[0], &c, 1) != 1) break;
        if (c == '\n') break;
        line.push_back(c);
    }
    close(out[0]);
    const auto colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        // A destructor does not run for an object whose constructor throws, so the child must be
        // ended here.
        stop();
        throw std::runtime_error("the server did not start (see " + logFile + ")");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

ServerChild::~ServerChild() {
    stop();
}

// Asks with SIGTERM, polls for about 5 seconds (100 times 50 ms), then kills. Returns the exit
// code, or -1 if the child was ended by a signal or is already gone. Clearing pid_ once the child
// is reaped makes a second call, such as the destructor's, do nothing.
int ServerChild::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

}  // namespace load

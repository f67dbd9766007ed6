#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace load {

// trelline-server started as a child process on a free loopback port; its log goes to a file.
class ServerChild {
  public:
    // With cpu >= 0 the server and all its threads run on that CPU only.
    ServerChild(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& logFile, int cpu = -1);
    ~ServerChild();  // SIGTERM, then SIGKILL if it lingers
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Sends SIGTERM and waits; the exit status (or -1 when it had to be killed).
    int stop();

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace load

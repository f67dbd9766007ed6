// Accepting with no descriptor left: the real trelline-server process is held to a descriptor
// limit just above what it has open; a connection past it waits in the listen queue while the
// server rests (one log line, a process all but idle), and is served once a descriptor is free.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_bare_socket.h"
#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
using namespace std::chrono_literals;
using testing::HasSubstr;

const std::string kApp = "c4a7e902-accept-test";

// The descriptor limit that leaves the process exactly `spare` descriptors to open. The limit is
// one above the highest number a new descriptor may take, and a new one takes the lowest number
// free, so what counts is the free numbers below the limit.
rlim_t limitLeaving(pid_t pid, int spare) {
    std::set<int> open;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stoi(entry.path().filename().string()));
    int limit = 0;
    for (int free = 0; free < spare; ++limit)
        if (open.count(limit) == 0) ++free;
    return static_cast<rlim_t>(limit);
}

// The CPU time the process has used so far, all threads, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) are numbers; utime and stime are
    // the 14th and 15th fields of the whole line.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(OutOfDescriptors, AcceptingRestsQuietlyAndResumesOnceADescriptorIsFree) {
    ServerProcess server({"--app-id", kApp, "--threads", "1"});
    const pid_t pid = server.pid();
    const int spare = 2;
    const rlim_t most = limitLeaving(pid, spare);
    const rlimit limit{most, most};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);

    std::vector<std::unique_ptr<RawClient>> players;
    for (int i = 0; i < spare; ++i) {
        players.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(players.back()->greet(kApp)) << i;
    }
    // The kernel completes this connection, but the server has no descriptor to take it with.
    BareSocket waiting(server.port(), "127.0.0.1");
    ASSERT_TRUE(waiting.connected());
    ASSERT_TRUE(waiting.send(upgradeRequest()));
    ASSERT_TRUE(server.waitForLog("accept paused: Too many open files")) << server.log();

    const double before = cpuSeconds(pid);
    const std::string answer = waiting.receiveUntil("HTTP/1.1 101", 2s);
    const double used = cpuSeconds(pid) - before;
    EXPECT_EQ(answer, "") << "nothing answers a connection the server could not accept";
    // Retrying at once used a whole core and wrote a line each time (820,000 lines in 2 s).
    EXPECT_LT(used, 0.5) << "CPU seconds used in 2 s of waiting";
    const std::string log = server.log();
    EXPECT_EQ(countOf(log, "accept paused"), 1) << log;
    EXPECT_LT(countOf(log, "\n"), 10) << log;

    players.pop_back();  // its descriptor comes free once the server has closed it
    EXPECT_THAT(waiting.receiveUntil("HTTP/1.1 101", 20s), HasSubstr("HTTP/1.1 101"))
        << server.log();
    EXPECT_TRUE(server.waitForLog("accept resumed after ")) << server.log();
    // Its last descriptor taken, the server may rest again: a new episode, a new line.
    EXPECT_LE(countOf(server.log(), "accept paused"), 2) << server.log();
}

}  // namespace

// trelline-server as a program: its options, and stopping cleanly on SIGINT and SIGTERM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <vector>

#include "photon_test_client.h"
#include "server_process.h"

namespace {

using namespace server_test;
using testing::HasSubstr;

// Runs the server program and judges it by its exit code and its output: 0 after a stop signal or
// --help, 2 for bad options, 1 when its port is taken. Tests that need a serving server use the
// plain ServerProcess constructor, which waits for the announced port; those where the program
// ends by itself use RawTag, which does not wait. waitForExit also joins the reader of standard
// error, so the log is complete once it has returned a status.
struct StopCase {
    const char* name;
    int signal;
    const char* logLine;
};

class StopSignal : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, StopsCleanlyAndClientsSeeTheServerClose) {
    ServerProcess server;
    TestClient a;
    ASSERT_TRUE(a.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("connectReturn 0"); }));
    ASSERT_TRUE(a.client.opCreateRoom(L"r"));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("createRoomReturn 1 0"); }));

    // The client is in a room by now, so the stop meets a connection in use and not an idle
    // server.
    server.signal(GetParam().signal);
    // Keep servicing so the client answers the closing handshake.
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("connectionErrorReturn"); }));
    // Looks at the last call recorded, so no other callback may have followed the error.
    EXPECT_THAT(a.calls.back(), "connectionErrorReturn 1041");
    // Once this has collected the status, the destructor of ServerProcess sends no signal of its
    // own.
    const auto status = server.waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_THAT(server.log(), HasSubstr(GetParam().logLine));
    EXPECT_THAT(server.log(), HasSubstr("stopped; closed 1 connections"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(StopCase{"sigterm", SIGTERM, "SIGTERM received, stopping"},
                                         StopCase{"sigint", SIGINT, "SIGINT received, stopping"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Program, HelpDescribesTheOptionsAndExitsWithZero) {
    ServerProcess p(ServerProcess::RawTag{}, {"--help"});
    // The help goes to standard output, which log() does not hold, so it is read from there.
    EXPECT_THAT(p.readStdoutLine(std::chrono::seconds(5)), HasSubstr("usage: trelline-server"));
    const auto status = p.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

struct BadOption {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class BadOptions : public testing::TestWithParam<BadOption> {};

TEST_P(BadOptions, AreNamedAndExitWithTwo) {
    ServerProcess p(ServerProcess::RawTag{}, GetParam().arguments);
    const auto status = p.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_TRUE(p.waitForLog(GetParam().message));
}

// 70000 is above 65535, the highest TCP port. The last case ends right behind the option's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    testing::Values(
        BadOption{"unknown", {"--colour", "red"}, "unknown option --colour"},
        BadOption{"portTooLarge", {"--port", "70000"}, "bad value for --port: 70000"},
        BadOption{"notANumber", {"--max-room-size", "two"}, "bad value for --max-room-size: two"},
        BadOption{"missingValue", {"--app-id"}, "option --app-id needs a value"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Program, APortInUseIsAClearErrorWithExitCodeOne) {
    namespace net = boost::asio;
    net::io_context ioc;
    // Port 0 lets the system pick a free port, and the acceptor goes on listening on it until the
    // test ends, so the server finds it taken.
    net::ip::tcp::acceptor taken(ioc, {net::ip::make_address("127.0.0.1"), 0});
    const auto port = std::to_string(taken.local_endpoint().port());
    ServerProcess p(ServerProcess::RawTag{}, {"--port", port});
    const auto status = p.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(p.waitForLog("cannot listen on 127.0.0.1:" + port));
}

// Without --threads, a loop per CPU the server may run on: started on one CPU, then on two (as
// taskset or a container's share gives them), it runs one loop, then two, whatever the machine has.
TEST(Program, RunsALoopForEachCpuItMayRunOn) {
    // The mask to go back to, and the choice of CPUs this process may use at all.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<std::size_t> cpus;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
    // Where just one CPU is allowed, the pass with two is left out.
    for (std::size_t count = 1; count <= cpus.size(); ++count) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &some);
        // The server inherits the mask of the thread that starts it.
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        ServerProcess server;
        // Put back as soon as the server has started, so that later passes and tests are not held
        // to the smaller set.
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        // The bracket and the word around the number keep 12 from passing for 2.
        EXPECT_TRUE(server.waitForLog("(" + std::to_string(count) + " threads")) << server.log();
    }
}

}  // namespace

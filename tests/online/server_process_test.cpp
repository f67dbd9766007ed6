// trelline-server as a program: its options, and stopping cleanly on SIGINT and SIGTERM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "photon_test_client.h"
#include "server_process.h"

namespace {

using namespace server_test;
using testing::HasSubstr;

// The signal to send and the text it must leave in the server's log, matched as a substring. name
// ends up in the test's name, so it must be unique and limited to letters, digits and underscores.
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
    // The server is stopped while the client sits in a room, so the shutdown also has a room to
    // deal with and not just an idle connection.
    ASSERT_TRUE(a.client.opCreateRoom(L"r"));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("createRoomReturn 1 0"); }));

    server.signal(GetParam().signal);
    // Keep servicing so the client answers the closing handshake.
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("connectionErrorReturn"); }));
    // Looking at the last record, and not just any record, also shows that no further callback
    // followed the connection error.
    EXPECT_THAT(a.calls.back(), "connectionErrorReturn 1041");
    const auto status = server.waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    // WEXITSTATUS means something only after a normal exit. A process killed by the signal itself,
    // without handling it, fails here.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_THAT(server.log(), HasSubstr(GetParam().logLine));
    // One connection, because a is the sole client of this server.
    EXPECT_THAT(server.log(), HasSubstr("stopped; closed 1 connections"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(StopCase{"sigterm", SIGTERM, "SIGTERM received, stopping"},
                                         StopCase{"sigint", SIGINT, "SIGINT received, stopping"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Program, HelpDescribesTheOptionsAndExitsWithZero) {
    ServerProcess p(ServerProcess::RawTag{}, {"--help"});
    EXPECT_THAT(p.readStdoutLine(std::chrono::seconds(5)), HasSubstr("usage: trelline-server"));
    const auto status = p.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// arguments go to the program as they stand; message has to name the offending option, so a user
// can tell which one was wrong.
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
    // Status 2 is for a bad command line. A failure while starting up, such as a port in use,
    // gives 1 instead.
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_TRUE(p.waitForLog(GetParam().message));
}

// One case for each way an option can fail here: its name, its range (70000 is above 65535, the
// highest TCP port), its format, and a value that is absent because the arguments end.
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
    // Port 0 lets the system pick a free port. This constructor also binds and listens, so the
    // port stays occupied until taken goes out of scope at the end of the test, after the server
    // has tried it.
    net::ip::tcp::acceptor taken(ioc, {net::ip::make_address("127.0.0.1"), 0});
    const auto port = std::to_string(taken.local_endpoint().port());
    ServerProcess p(ServerProcess::RawTag{}, {"--port", port});
    const auto status = p.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(p.waitForLog("cannot listen on 127.0.0.1:" + port));
}

}  // namespace

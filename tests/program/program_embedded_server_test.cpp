// Zero set-up online play between real `trelline` programs on one machine, each a child process
// with offscreen video, dummy audio and a settings folder of its own, running on the real clock
// until the test closes its window (SIGTERM, which the program takes as the window closing). The
// default server address is a loopback port the system handed out, given as $TRELLINE_SERVER_URL.
// The programs' logs say what they did: which server they use or started, and each time they reach
// it (the moment the menu's status line turns to "connected successfully!").
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "program_test_support.h"
#include "running_program.h"

namespace {

using programtest::count;
using programtest::RunningProgram;
using testing::HasSubstr;
using testing::Not;

// Whether something listens on the loopback port now.
bool listening(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

const std::string kStarted = "trelline: started a room server in this program on ";
const std::string kUsing = "trelline: using the room server at ";
const std::string kConnected = "trelline: connected to the room server at ";

void expectCleanLog(const std::string& log) {
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_THAT(log, Not(HasSubstr(report)));
}

TEST(EmbeddedServer, TwoProgramsWithNoServerFindEachOtherAndTheSecondRecoversWhenTheFirstEnds) {
    const std::string url = "ws://127.0.0.1:" + std::to_string(server_test::freeLoopbackPort());
    RunningProgram first(url);
    ASSERT_TRUE(first.waitForLog(kStarted + url)) << first.log();
    ASSERT_TRUE(first.waitForLog(kConnected + url)) << first.log();

    RunningProgram second(url);
    ASSERT_TRUE(second.waitForLog(kConnected + url)) << second.log();
    EXPECT_THAT(second.log(), HasSubstr(kUsing + url));
    EXPECT_THAT(second.log(), Not(HasSubstr(kStarted)));

    // Its clients see the server close; the first reconnect of the second finds the port free.
    EXPECT_EQ(first.close(), 0) << first.log();
    EXPECT_THAT(first.log(), HasSubstr("room server: "));
    EXPECT_THAT(first.log(), HasSubstr(" stopped; closed 2 connections"));
    expectCleanLog(first.log());
    ASSERT_TRUE(second.waitForLog(kStarted + url)) << second.log();
    ASSERT_TRUE(second.waitForLog(kConnected + url, 2)) << second.log();
    const std::string log = second.log();
    EXPECT_THAT(log, HasSubstr("connection lost"));
    EXPECT_LT(log.find(kUsing), log.find(kStarted));
    EXPECT_EQ(count(log, kUsing), 1) << "reported once, not on every attempt";
    EXPECT_EQ(second.close(), 0) << second.log();
    expectCleanLog(second.log());
}

TEST(EmbeddedServer, TwoProgramsStartedTogetherEndWithOneServer) {
    const std::string url = "ws://127.0.0.1:" + std::to_string(server_test::freeLoopbackPort());
    RunningProgram a(url);
    RunningProgram b(url);
    ASSERT_TRUE(a.waitForLog(kConnected + url)) << a.log();
    ASSERT_TRUE(b.waitForLog(kConnected + url)) << b.log();
    EXPECT_EQ(count(a.log(), kStarted) + count(b.log(), kStarted), 1) << a.log() << "\n---\n"
                                                                      << b.log();
    EXPECT_EQ(count(a.log(), kUsing) + count(b.log(), kUsing), 1);
    EXPECT_EQ(a.close(), 0);
    EXPECT_EQ(b.close(), 0);
    expectCleanLog(a.log());
    expectCleanLog(b.log());
}

// An explicit server is used as it is, also when nothing answers there and it is this machine.
TEST(EmbeddedServer, AServerOnTheCommandLineIsNeverStarted) {
    const std::uint16_t port = server_test::freeLoopbackPort();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port);
    RunningProgram program(url, {"--server", url});
    // Two refused attempts: the one at start-up and the menu's retry.
    ASSERT_TRUE(program.waitForLog("Client: cannot connect to " + url + "/: Connection refused", 2))
        << program.log();
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(program.close(), 0);
    const std::string log = program.log();
    EXPECT_THAT(log, HasSubstr(kUsing + url));
    EXPECT_THAT(log, Not(HasSubstr(kStarted)));
    EXPECT_THAT(log, Not(HasSubstr("room server: ")));
    expectCleanLog(log);
}

}  // namespace

// Quiet connections: the server pings a client that has been silent for half the idle timeout
// and drops it only when it stays silent for all of it; an answered ping counts as traffic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
using namespace std::chrono_literals;

const std::string kApp = "9a4e1b62-idle-test";

TEST(Idle, AClientThatAnswersPingsStaysAndOneThatDoesNotIsDropped) {
    ServerProcess server({"--app-id", kApp, "--idle-timeout-ms", "1000"});
    RawClient answering(server.port());  // client #1
    RawClient silent(server.port());     // client #2
    ASSERT_TRUE(answering.greet(kApp));
    ASSERT_TRUE(silent.greet(kApp));
    // Reading is what answers pings here: the first client reads (player counts, and the pings
    // its WebSocket answers by itself) for well past the timeout; the second reads nothing.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (!answering.receive(left)) break;
    }
    EXPECT_TRUE(server.waitForLog("client #2 dropped: silent for too long")) << server.log();
    EXPECT_THAT(server.log(), testing::Not(testing::HasSubstr("client #1 dropped")));
    EXPECT_TRUE(silent.closedByServer());
}

}  // namespace

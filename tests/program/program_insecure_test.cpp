// `trelline --insecure`: without it the program refuses plain ws:// to a room server on another
// machine, says so and how to allow it, and keeps running; with it the program connects. The room
// server is a real trelline-server listening on all interfaces, named by this machine's own
// non-loopback address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "non_loopback_address.h"
#include "running_program.h"
#include "server_process.h"

namespace {

using programtest::RunningProgram;
using testing::HasSubstr;
using testing::Not;

const std::string kConnected = "trelline: connected to the room server at ";
const std::string kRefused = "refused an unencrypted connection to a host that is not this machine";
const std::string kHowToAllow = "start trelline with --insecure to allow it";

void expectCleanLog(const std::string& log) {
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_THAT(log, Not(HasSubstr(report)));
}

class InsecureOption : public testing::Test {
  protected:
    void SetUp() override {
        const auto address = server_test::nonLoopbackAddress();
        if (!address) GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
        server_.emplace(std::vector<std::string>{"--address", "0.0.0.0", "--verbose"});
        url_ = "ws://" + *address + ":" + std::to_string(server_->port());
    }

    std::optional<server_test::ServerProcess> server_;
    std::string url_;
};

TEST_F(InsecureOption, WithoutItAPlainServerOnAnotherMachineIsRefusedAndTheGameRunsOn) {
    RunningProgram program("ws://127.0.0.1:9", {"--server", url_});
    // Two refused attempts (the room client logs each once): the one at start-up and the menu's
    // retry.
    ASSERT_TRUE(program.waitForLog("Client: cannot connect to " + url_ + "/: " + kRefused, 2))
        << program.log();
    EXPECT_THAT(program.log(), HasSubstr("the room server at " + url_));
    EXPECT_THAT(program.log(), HasSubstr(kHowToAllow));
    EXPECT_EQ(program.close(), 0) << "the game kept running and closed normally";
    EXPECT_THAT(program.log(), Not(HasSubstr(kConnected)));
    EXPECT_THAT(server_->log(), Not(HasSubstr("connected from"))) << "nothing was sent";
    expectCleanLog(program.log());
}

TEST_F(InsecureOption, WithItThePlainServerOnAnotherMachineIsUsed) {
    RunningProgram program("ws://127.0.0.1:9", {"--insecure", "--server", url_});
    ASSERT_TRUE(program.waitForLog(kConnected + url_)) << program.log();
    EXPECT_EQ(program.close(), 0);
    EXPECT_THAT(program.log(), Not(HasSubstr(kRefused)));
    EXPECT_THAT(program.log(), Not(HasSubstr(kHowToAllow)));
    expectCleanLog(program.log());
}

}  // namespace

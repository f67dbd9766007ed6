// Plain ws:// leaves this machine only when allowed: the greeting carries the application id in
// the clear. Against a real trelline-server listening on all interfaces, reached through this
// machine's own non-loopback address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "non_loopback_address.h"
#include "photon_test_client.h"
#include "server_process.h"
#include "trelline/photon/ServerUrl.h"

namespace {

using namespace server_test;
using testing::HasSubstr;
using testing::Not;

const std::string kAppIdText = kAppId.UTF8Representation();
const std::string kCannotConnect = std::to_string(LB::StatusCode::EXCEPTION_ON_CONNECT);

// The permission for the length of a test.
class InsecureAllowed {
  public:
    InsecureAllowed() { trelline::photon::setInsecureConnectionsAllowed(true); }
    ~InsecureAllowed() { trelline::photon::setInsecureConnectionsAllowed(false); }
    InsecureAllowed(const InsecureAllowed&) = delete;
    InsecureAllowed& operator=(const InsecureAllowed&) = delete;
};

class PlainToAnotherHost : public testing::Test {
  protected:
    void SetUp() override {
        address_ = nonLoopbackAddress();
        if (!address_) GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
        server_.emplace(
            std::vector<std::string>{"--app-id", kAppIdText, "--address", "0.0.0.0", "--verbose"});
        url_ = "ws://" + *address_ + ":" + std::to_string(server_->port());
    }
    void TearDown() override { trelline::photon::setServerUrl(""); }

    std::optional<std::string> address_;
    std::optional<ServerProcess> server_;
    std::string url_;
};

TEST_F(PlainToAnotherHost, IsRefusedWithAConnectErrorSayingHowToAllowIt) {
    ASSERT_FALSE(trelline::photon::insecureConnectionsAllowed()) << "off until a host allows it";
    TestClient c;
    ASSERT_TRUE(c.connectTo(url_)) << "a refusal is reported like an unreachable server";
    EXPECT_TRUE(c.calls.empty()) << "nothing is reported outside service()";
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_THAT(c.calls[0], testing::StartsWith("connectReturn " + kCannotConnect +
                                                " 'cannot connect to " + url_ +
                                                "/: refused an "
                                                "unencrypted connection to a host that is not "
                                                "this machine"));
    EXPECT_THAT(c.calls[0], HasSubstr("use a wss:// address, or allow unencrypted connections "
                                      "(trelline --insecure)"));
    EXPECT_THAT(c.debugLines, testing::Contains(HasSubstr("--insecure")));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);

    // Nothing went out: the server never saw a client, and the refusal repeats on each attempt.
    c.calls.clear();
    ASSERT_TRUE(c.connectTo(url_));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls,
                testing::ElementsAre(testing::StartsWith("connectReturn " + kCannotConnect)));
    EXPECT_THAT(server_->log(), Not(HasSubstr("connected from")));
}

TEST_F(PlainToAnotherHost, IsAllowedWhenTheUserAsksForIt) {
    InsecureAllowed allowed;
    TestClient c;
    ASSERT_TRUE(c.connectTo(url_));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls, testing::ElementsAre("onAvailableRegions [local]",
                                              "connectReturn 0 local default"));
    EXPECT_TRUE(server_->waitForLog("connected from " + *address_)) << server_->log();
}

// The configured server is held to the same rule, and the before-connect hook (which may start a
// server on this machine) does not run for an attempt that is refused.
TEST_F(PlainToAnotherHost, TheConfiguredServerIsRefusedBeforeTheHookRuns) {
    trelline::photon::setServerUrl(url_);
    int hookRuns = 0;
    trelline::photon::setBeforeConnectHook([&](const std::string&) { ++hookRuns; });
    TestClient c;
    ASSERT_TRUE(c.client.connect());
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls, testing::ElementsAre(HasSubstr("refused an unencrypted connection")));
    EXPECT_EQ(hookRuns, 0);
    trelline::photon::setBeforeConnectHook({});
}

// This machine's own addresses need no permission.
class PlainToThisMachine : public testing::TestWithParam<const char*> {};

TEST_P(PlainToThisMachine, ConnectsWithoutPermission) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(
        c.connectTo(std::string("ws://") + GetParam() + ":" + std::to_string(server.port())));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls, testing::ElementsAre("onAvailableRegions [local]",
                                              "connectReturn 0 local default"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, PlainToThisMachine, testing::Values("127.0.0.1", "localhost"));

}  // namespace

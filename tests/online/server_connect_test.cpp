// Connecting to trelline-server: the order of what the client reports, the refusals, and
// disconnecting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "photon_test_client.h"
#include "server_process.h"

namespace {

using namespace server_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The id the test client uses, as UTF-8 text. Servers here are started with this same value,
// because a different id ends in the refusal tested below; it is also the text searched for in the
// server's log.
const std::string kAppIdText = kAppId.UTF8Representation();

TEST(Connect, ReportsRegionsThenTheConnectResultWithRegionAndCluster) {
    ServerProcess server({"--app-id", kAppIdText, "--regions", "eu,us", "--cluster", "blue"});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    // ElementsAre matches the whole list, so an additional callback fails the test as well as a
    // wrong order. The region in the result is eu, the first of the two given to the server.
    EXPECT_THAT(c.calls, ElementsAre("onAvailableRegions [eu, us]", "connectReturn 0 eu blue"));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::CONNECTED);
}

TEST(Connect, ReportsThePlayersInRoomsAfterConnecting) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return !c.lobbyStats.empty(); }));
    EXPECT_EQ(c.lobbyStats.front(), LB::LobbyStatsResponse(L"", 0, 0, 0));
    EXPECT_EQ(c.client.getCountPlayersIngame(), 0);
}

TEST(Connect, WaitsInTheRegionStepUntilARegionIsChosen) {
    ServerProcess server({"--app-id", kAppIdText});
    // With false as the third argument the client does not answer the region list itself, so the
    // connect stays open until selectRegion is called.
    TestClient c(kAppId, kAppVersion, false);
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("onAvailableRegions"); }));
    // Servicing goes on for a while after the list has come, so that a client which moved on by
    // itself would be caught in the state check.
    serviceFor({&c}, std::chrono::milliseconds(100));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::WAITING_FOR_REGION);
    ASSERT_TRUE(c.client.selectRegion(L"local"));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls,
                ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default"));
}

// One connect attempt that the server has to refuse, with the code the client must report and the
// line the server must log.
struct Refusal {
    const char* name;
    std::string clientAppId;
    std::string region;  // chosen instead of the offered one; empty: the offered one
    int code;
    std::string logLine;
};

class ConnectRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ConnectRefusal, EndsInAConnectErrorAndALogLine) {
    const Refusal& r = GetParam();
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c(EC::JString(std::string_view(r.clientAppId)), kAppVersion, r.region.empty());
    // The hook is set before connectTo so that it is in place when the region list arrives. It
    // answers from inside the callback with a region the server did not offer.
    if (!r.region.empty())
        c.onCall = [&](const std::string& call) {
            if (call.rfind("onAvailableRegions", 0) == 0)
                c.client.selectRegion(EC::JString(std::string_view(r.region)));
        };
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    // The space after the code keeps a longer number with the same beginning from matching, such
    // as 327670 for 32767.
    EXPECT_THAT(c.calls.back(),
                testing::StartsWith("connectReturn " + std::to_string(r.code) + " "));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
    // The refusal must be the end of it: the extra 200 ms give a late disconnectReturn or
    // connectionErrorReturn time to show up before their absence is checked.
    serviceFor({&c}, std::chrono::milliseconds(200));
    EXPECT_THAT(c.calls, Not(testing::Contains("disconnectReturn")));
    EXPECT_THAT(c.calls, Not(testing::Contains(testing::StartsWith("connectionErrorReturn"))));
    EXPECT_TRUE(server.waitForLog(r.logLine));
}

// The first case fails on the id with an offered region, the second on the region with the right
// id. The names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectRefusal,
    testing::Values(Refusal{"wrongAppId", "00000000-0000-0000-0000-000000000000", "", 32767,
                            "refused: wrong application id"},
                    Refusal{"unknownRegion", kAppIdText, "mars", 32756, "refused: unknown region"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Connect, TheServerNeverLogsApplicationIds) {
    ServerProcess server({"--app-id", kAppIdText, "--verbose"});
    TestClient wrong(L"11111111-2222-3333-4444-555555555555");
    TestClient right;
    ASSERT_TRUE(wrong.connectTo(server.url()));
    ASSERT_TRUE(right.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&wrong, &right}, [&] {
        return wrong.sawPrefix("connectReturn") && right.sawPrefix("connectReturn");
    }));
    // The refusal has to be in the log before the absence of the ids means anything; an empty log
    // would pass both checks below.
    ASSERT_TRUE(server.waitForLog("refused: wrong application id"));
    EXPECT_THAT(server.log(), Not(HasSubstr(kAppIdText)));
    // Searching for just the beginning of the id also catches a shortened form of it.
    EXPECT_THAT(server.log(), Not(HasSubstr("11111111-2222")));
}

TEST(Connect, ASecondConnectWhileConnectedIsRefused) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    // This call comes before any servicing, so the first attempt is still under way. It is refused
    // without disturbing that attempt, whose connectReturn still arrives; the last call repeats
    // the check once connected.
    EXPECT_FALSE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_FALSE(c.connectTo(server.url()));
}

TEST(Disconnect, ReportsDisconnectReturnAndAllowsConnectingAgain) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    c.client.disconnect();
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTING);
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.saw("disconnectReturn"); }));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
    // Cleared so that the final check sees the callbacks of the second connect alone.
    c.calls.clear();
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(c.calls,
                ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default"));
}

TEST(Disconnect, WhileConnectingStopsAndReportsDisconnectReturnOnly) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    c.client.disconnect();
    // Servicing runs for a fixed time instead of stopping at disconnectReturn, so that a
    // connectReturn arriving late would still be recorded and fail the exact match.
    serviceFor({&c}, std::chrono::milliseconds(300));
    EXPECT_THAT(c.calls, ElementsAre("disconnectReturn"));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

TEST(Disconnect, CallbacksComeOnlyFromService) {
    ServerProcess server({"--app-id", kAppIdText});
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server answers meanwhile
    EXPECT_TRUE(c.calls.empty());
    // The same attempt completes once it is serviced, which shows that the silence above was not
    // just a connection that had failed.
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
}

}  // namespace

// wss:// through a real trelline-server serving TLS with certificates made by the test: a whole
// match (two room clients connect by name and by address, meet in a room, trade events in both
// directions, leave, and one disconnects with the closing handshake under TLS), and an expired
// certificate refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "photon_test_client.h"
#include "photon_tls_support.h"
#include "server_process.h"

namespace {

using namespace server_test;
using testing::ElementsAre;
using tls_test::Certificates;
using tls_test::TrustedAuthority;

const std::string kAppIdText = kAppId.UTF8Representation();

LB::RoomOptions twoPlayerRoom() {
    return LB::RoomOptions(true, true, 2, EC::Hashtable(), EC::JVector<EC::JString>(),
                           EC::JString(), 0, 0x3fffffff, 10000);
}

class SecureMatch : public testing::Test {
  protected:
    void SetUp() override {
        trust_ = std::make_unique<TrustedAuthority>(Certificates::get().authority);
        serve(Certificates::get().loopback);
    }

    void serve(const tls_test::KeyPair& pair) {
        server_ = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--app-id", kAppIdText, "--tls-cert", pair.certificate, "--tls-key", pair.key});
    }

    [[nodiscard]] std::string url(const std::string& host) const {
        return "wss://" + host + ":" + std::to_string(server_->port());
    }

    void connect(TestClient& c, const std::string& host) {
        ASSERT_TRUE(c.connectTo(url(host)));
        ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
        ASSERT_THAT(c.calls,
                    ElementsAre("onAvailableRegions [local]", "connectReturn 0 local default"))
            << url(host);
        c.calls.clear();
    }

    std::unique_ptr<TrustedAuthority> trust_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(SecureMatch, TwoClientsMeetTradeEventsAndLeave) {
    TestClient a, b;
    connect(a, "localhost");
    connect(b, "127.0.0.1");

    ASSERT_TRUE(a.client.opCreateRoom(L"secure", twoPlayerRoom()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("joinRoomEventAction 1"); }));
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] {
        return b.sawPrefix("joinRoomEventAction 2") && a.sawPrefix("joinRoomEventAction 2");
    }));

    ASSERT_TRUE(a.client.opRaiseEvent(true, 4, 1));
    ASSERT_TRUE(b.client.opRaiseEvent(true, EC::JString(L"ñandú"), 2));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !a.events.empty() && !b.events.empty(); }));
    EXPECT_EQ(EC::ValueObject<int>(b.events[0].content).getDataCopy(), 4);
    EXPECT_EQ(b.events[0].sender, 1);
    EXPECT_EQ(EC::ValueObject<EC::JString>(a.events[0].content).getDataCopy(), L"ñandú");
    EXPECT_EQ(a.events[0].sender, 2);

    a.calls.clear();
    b.calls.clear();
    ASSERT_TRUE(b.client.opLeaveRoom());
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] {
        return b.saw("leaveRoomReturn 0") && a.sawPrefix("leaveRoomEventAction 2");
    }));
    b.client.disconnect();
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return b.saw("disconnectReturn"); }));
    EXPECT_THAT(b.calls, ElementsAre("leaveRoomReturn 0", "disconnectReturn"));
    EXPECT_EQ(b.client.getState(), LB::PeerStates::DISCONNECTED);
    EXPECT_EQ(a.client.getState(), LB::PeerStates::JOINED);
}

// The real server with an expired certificate: the client refuses it with the reason, and a
// server with a good one takes the same client at once.
TEST_F(SecureMatch, AnExpiredCertificateOnTheRealServerIsRefusedWithTheReason) {
    serve(Certificates::get().expired);
    TestClient c;
    ASSERT_TRUE(c.connectTo(url("127.0.0.1")));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); }));
    EXPECT_THAT(
        c.calls,
        ElementsAre("connectReturn " + std::to_string(LB::StatusCode::EXCEPTION_ON_CONNECT) +
                    " 'cannot connect to " + url("127.0.0.1") +
                    "/: TLS handshake failed: certificate verify failed: certificate has "
                    "expired'  "));
    c.calls.clear();
    serve(Certificates::get().loopback);
    connect(c, "127.0.0.1");
}

}  // namespace

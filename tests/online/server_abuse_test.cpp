// Misbehaving clients: whatever one client sends, the server drops only that client, says so in
// its log, and a match running beside it carries on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <random>

#include "photon_test_client.h"
#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
namespace wire = trelline::wire;

const std::string kAppIdText = kAppId.UTF8Representation();

struct Abuse {
    const char* name;
    std::function<void(RawClient&)> act;  // what the bad client does after the WebSocket handshake
    const char* logLine;                  // what the server logs about it
    bool greetFirst = false;
};

wire::Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    wire::Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

const Abuse kAbuses[] = {
    {"flood",
     [](RawClient& c) {
         for (int i = 0; i < 2000; ++i) {
             if (!c.send(wire::RaiseEvent{0, false, 0, 0, wire::Value{std::int64_t{i}}})) break;
         }
     },
     "dropped: more than 200 messages per second", true},
    // Frames that never become a message count against the rate as much as messages do.
    {"pingFlood", [](RawClient& c) { c.sendRaw(repeated(maskedFrame(0x89), 2000)); },
     "dropped: more than 200 messages per second"},
    {"pongFlood", [](RawClient& c) { c.sendRaw(repeated(maskedFrame(0x8a), 2000)); },
     "dropped: more than 200 messages per second", true},
    {"emptyContinuationFlood",
     [](RawClient& c) { c.sendRaw(joined(maskedFrame(0x02), repeated(maskedFrame(0x00), 5000))); },
     "dropped: more than 200 messages per second", true},
    {"pingsBetweenFragments",
     [](RawClient& c) {
         c.sendRaw(joined(maskedFrame(0x02, {0x96}), repeated(maskedFrame(0x89, {1, 2, 3}), 1000)));
     },
     "dropped: more than 200 messages per second", true},
    {"oversizedFrame", [](RawClient& c) { c.sendBytes(wire::Bytes(20000, 0x90)); },
     "dropped: message larger than 8192 bytes"},
    {"randomBytes", [](RawClient& c) { c.sendBytes(randomBytes(64, 7)); },
     "dropped: malformed message"},
    {"randomBytesAfterGreeting", [](RawClient& c) { c.sendBytes(randomBytes(300, 9)); },
     "dropped: malformed message", true},
    {"textFrame", [](RawClient& c) { c.sendText("hello?"); }, "dropped: sent a text frame"},
    {"roomRequestBeforeHello", [](RawClient& c) { c.send(wire::JoinRandomRoom{2}); },
     "dropped: sent a room request before connecting"},
    {"silence", [](RawClient&) {}, "dropped: no hello within 500 ms"},
    {"noRegionChoice",
     [](RawClient& c) {
         c.send(wire::Hello{wire::kProtocolVersion, kAppIdText, "2.0", "raw", ""});
     },
     "dropped: no region chosen within 500 ms"},
};

class Abuser : public testing::TestWithParam<Abuse> {};

TEST_P(Abuser, IsDroppedWhileAMatchBesideItCarriesOn) {
    ServerProcess server({"--app-id", kAppIdText, "--hello-timeout-ms", "500"});
    TestClient a, b;
    for (TestClient* c : {&a, &b}) {
        ASSERT_TRUE(c->connectTo(server.url()));
        ASSERT_TRUE(serviceUntil(
            {c}, [&] { return c->sawPrefix("connectReturn 0") && !c->lobbyStats.empty(); }));
    }
    ASSERT_TRUE(a.client.opCreateRoom(L"match", LB::RoomOptions().setMaxPlayers(2)));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("joinRoomEventAction 1"); }));
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return a.sawPrefix("joinRoomEventAction 2"); }));

    RawClient bad(server.port());
    ASSERT_TRUE(bad.ok());
    if (GetParam().greetFirst) {
        ASSERT_TRUE(bad.greet(kAppIdText));
    }
    GetParam().act(bad);
    EXPECT_TRUE(bad.closedByServer());
    EXPECT_TRUE(server.waitForLog(GetParam().logLine)) << server.log();

    ASSERT_TRUE(a.client.opRaiseEvent(true, 4, 1));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !b.events.empty(); }));
    EXPECT_EQ(EC::ValueObject<int>(b.events[0].content).getDataCopy(), 4);
    for (TestClient* c : {&a, &b}) {
        EXPECT_THAT(c->calls,
                    testing::Not(testing::Contains(testing::StartsWith("connectionErrorReturn"))));
    }
    EXPECT_TRUE(server.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Cases, Abuser, testing::ValuesIn(kAbuses),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RawTcp, GarbageInsteadOfAHandshakeIsDroppedAndTheServerGoesOn) {
    ServerProcess server({"--app-id", kAppIdText});
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
    const auto junk = randomBytes(512, 3);
    boost::system::error_code ec;
    net::write(socket, net::buffer(junk), ec);
    char reply[256];
    socket.read_some(net::buffer(reply),
                     ec);  // the server answers or closes; it must not wait for ever
    EXPECT_TRUE(server.waitForLog("dropped:"));
    TestClient c;
    ASSERT_TRUE(c.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn 0"); }));
}

// A connection closed before it sends a byte checks that the port answers (the desktop program does
// so before it would start a server of its own): a line only with --verbose, never a drop.
TEST(RawTcp, APortCheckIsLoggedOnlyWithVerbose) {
    namespace net = boost::asio;
    net::io_context ioc;
    auto check = [&ioc](std::uint16_t port) {
        net::ip::tcp::socket socket(ioc);
        socket.connect({net::ip::make_address("127.0.0.1"), port});
        socket.close();
    };
    {
        ServerProcess verbose({"--app-id", kAppIdText, "--verbose"});
        check(verbose.port());
        EXPECT_TRUE(verbose.waitForLog("client #1 closed before sending anything"));
        EXPECT_THAT(verbose.log(), testing::Not(testing::HasSubstr("dropped")));
    }
    // One I/O thread serves the connections in the order they came, so once the second one's drop
    // is logged the check before it has been handled too.
    ServerProcess quiet({"--app-id", kAppIdText, "--threads", "1"});
    check(quiet.port());
    net::ip::tcp::socket garbage(ioc);
    garbage.connect({net::ip::make_address("127.0.0.1"), quiet.port()});
    boost::system::error_code ec;
    net::write(garbage, net::buffer(randomBytes(512, 5)), ec);
    EXPECT_TRUE(quiet.waitForLog("client #2 dropped"));
    EXPECT_THAT(quiet.log(), testing::Not(testing::HasSubstr("client #1")));
}

TEST(ManyAbusers, AHundredMisbehavingClientsAtOnceLeaveTheServerServing) {
    // All of them from this machine's address, and all at once.
    ServerProcess server({"--app-id", kAppIdText, "--max-clients-per-address", "1000",
                          "--max-ungreeted-per-address", "1000"});
    std::vector<std::unique_ptr<RawClient>> bad;
    for (int i = 0; i < 100; ++i) {
        bad.push_back(std::make_unique<RawClient>(server.port()));
        bad.back()->sendBytes(
            randomBytes(static_cast<std::size_t>(1 + i * 50), static_cast<unsigned>(i)));
    }
    for (auto& c : bad) EXPECT_TRUE(c->closedByServer());
    TestClient good;
    ASSERT_TRUE(good.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&good}, [&] { return good.sawPrefix("connectReturn 0"); }));
}

}  // namespace

// Connections that take a place without playing: sockets that never greet, many connections from
// one address, and requests that are no WebSocket at all. Against a real trelline-server
// process; the clients come from several loopback addresses (127.0.0.0/8 is all loopback), so one
// test can play an attacker's address beside the players' own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "server_bare_socket.h"
#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
using namespace std::chrono_literals;
namespace wire = trelline::wire;
using testing::HasSubstr;
using testing::StartsWith;

// Runs a real server with small limits on its command line, fills those limits from chosen
// loopback addresses, and checks what the sockets see as well as what the server logs. RawClient
// is used where a connection should upgrade and greet, BareSocket where it should stop short of
// that. The log arrives through a reader thread of ServerProcess, so a line that a test expects is
// mostly polled for rather than read once. The server is declared before its clients in these
// tests, so the clients are destroyed first and the server is stopped last.
const std::string kApp = "7e31c0d2-limits-test";

// The search goes on one character behind the start of the last hit, so overlapping hits would
// count too: "aa" is in "aaa" twice. The phrases counted here cannot overlap themselves.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Ungreeted, SilentSocketsOfOneAddressCannotLockThePlayersOut) {
    // With the count from the TCP accept, twenty sockets that never greet took every place.
    ServerProcess server({"--app-id", kApp, "--max-clients", "20"});
    // The vector keeps the sockets open to the end of the test, as a socket that closed would stop
    // taking up its place.
    std::vector<std::unique_ptr<BareSocket>> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<BareSocket>(server.port(), "127.0.0.2"));
        // This holds for the four refused sockets too: the TCP connection comes about first, and
        // the refusal shows as a close after it.
        ASSERT_TRUE(silent.back()->connected());
    }
    // Sixteen may wait for their handshake; the others are closed at once.
    for (std::size_t i = 16; i < 20; ++i) EXPECT_TRUE(silent[i]->closedByServer(5s)) << i;
    EXPECT_TRUE(server.waitForLog(
        "refused a connection from 127.0.0.2: 16 connections from that address not greeted"))
        << server.log();
    for (int i = 0; i < 2; ++i) {
        RawClient player(server.port());
        ASSERT_TRUE(player.ok());
        EXPECT_TRUE(player.greet(kApp)) << "player " << i << "\n" << server.log();
    }
    // True just while less than the handshake deadline of five seconds has passed since the first
    // connect; slow steps added above would break it.
    EXPECT_FALSE(silent[0]->closedByServer(0ms)) << "the first sixteen wait for their deadline";
}

TEST(Ungreeted, TheOpeningHandshakeHasItsOwnDeadline) {
    struct Case {
        const char* name;
        std::string sent;
    };
    // Far longer than the handshake's five seconds: the hello timeout is not what ends them.
    ServerProcess server({"--app-id", kApp, "--hello-timeout-ms", "600000"});
    std::vector<std::unique_ptr<BareSocket>> sockets;
    // The half request lacks the blank line that ends an HTTP header, so it stays unfinished.
    // Sending some bytes must not win a client more time than sending none.
    const std::vector<Case> cases = {
        {"nothing at all", ""},
        {"half a request", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
        {"one byte", "G"},
    };
    for (const Case& c : cases) {
        sockets.push_back(std::make_unique<BareSocket>(server.port(), "127.0.0.1"));
        ASSERT_TRUE(sockets.back()->connected());
        if (!c.sent.empty()) {
            ASSERT_TRUE(sockets.back()->send(c.sent));
        }
    }
    // All sockets were opened before the first wait, so their deadlines run side by side: the loop
    // takes about five seconds, not three times five.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(sockets[i]->closedByServer(15s)) << cases[i].name;
    // The log reaches the test through a pipe, a little after the sockets see their end.
    const auto dropped = [&server] {
        return countOf(server.log(), "dropped: no WebSocket handshake within 5000 ms");
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // waitForLog would be content with the first such line; here one is due for each of the three
    // sockets, so the count itself is polled.
    while (dropped() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(dropped(), 3) << server.log();
}

TEST(Ungreeted, MaxClientsCountsGreetedClientsOnly) {
    ServerProcess server({"--app-id", kApp, "--max-clients", "2"});
    BareSocket silent(server.port(), "127.0.0.1");  // takes no client place
    ASSERT_TRUE(silent.connected());
    auto first = std::make_unique<RawClient>(server.port());
    RawClient second(server.port());
    ASSERT_TRUE(first->greet(kApp));
    ASSERT_TRUE(second.greet(kApp));

    RawClient third(server.port());
    // Hello is sent by hand because greet() gives back just true or false, and the error code is
    // wanted. The refusal answers the Hello itself, before a region is chosen.
    ASSERT_TRUE(third.send(wire::Hello{wire::kProtocolVersion, kApp, "2.0", "third", ""}));
    const auto refused = third.receiveA<wire::ConnectResult>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorCode, ExitGames::LoadBalancing::ErrorCode::SERVER_FULL);
    EXPECT_TRUE(server.waitForLog("refused: server full"));

    // A client that goes gives its place back.
    first.reset();
    // The server notices the closed connection in its own time, so a first attempt may still be
    // refused. A new client tries until the place is free or ten seconds are over.
    bool greeted = false;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!greeted && std::chrono::steady_clock::now() < end) {
        RawClient again(server.port());
        greeted = again.greet(kApp);
        if (!greeted) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(greeted) << server.log();
}

TEST(PerAddress, ConnectionsOfOneAddressAreCappedAndOthersStillComeIn) {
    ServerProcess server({"--app-id", kApp, "--max-clients-per-address", "3"});
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(server.port(), 0, "127.0.0.5"));
        ASSERT_TRUE(clients.back()->greet(kApp)) << i;
    }
    RawClient fourth(server.port(), 0, "127.0.0.5");
    // The refusal may show as a failed upgrade or as a failed greeting, and either will do.
    // Testing ok() first keeps greet() off a WebSocket that was never opened.
    EXPECT_FALSE(fourth.ok() && fourth.greet(kApp));
    EXPECT_TRUE(server.waitForLog(
        "refused a connection from 127.0.0.5: 3 connections from that address already"))
        << server.log();
    RawClient elsewhere(server.port(), 0, "127.0.0.6");
    EXPECT_TRUE(elsewhere.greet(kApp));

    // Destroys the third client while the other two stay, so the address is left with two of its
    // three places taken.
    clients.pop_back();
    bool greeted = false;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!greeted && std::chrono::steady_clock::now() < end) {
        RawClient again(server.port(), 0, "127.0.0.5");
        greeted = again.ok() && again.greet(kApp);
        if (!greeted) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(greeted) << "a connection that ended gives its address's place back";
}

TEST(PerAddress, RefusalsAreLoggedAtMostOnceASecond) {
    ServerProcess server({"--app-id", kApp, "--max-clients-per-address", "1"});
    RawClient held(server.port(), 0, "127.0.0.7");
    ASSERT_TRUE(held.greet(kApp));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        BareSocket refused(server.port(), "127.0.0.7");
        EXPECT_TRUE(refused.closedByServer(5s)) << i;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const int lines = countOf(server.log(), "refused a connection from 127.0.0.7");
    EXPECT_GE(lines, 1);
    // One line at the first refusal and one more for each second after it. The cast drops
    // fractions: 3.7 s allows 2 + 3 = 5 lines, where lines at 0, 1, 2 and 3 s make 4.
    EXPECT_LE(lines, 2 + std::chrono::duration_cast<std::chrono::seconds>(took).count())
        << server.log();
    // Past the one-second pause the next refusal is logged again, and its line also tells of those
    // passed over in silence.
    std::this_thread::sleep_for(1100ms);
    BareSocket last(server.port(), "127.0.0.7");
    EXPECT_TRUE(last.closedByServer(5s));
    EXPECT_TRUE(server.waitForLog("more refused since the last such line")) << server.log();
}

// The request is sent as it stands; statusLine must begin the answer, and logLine may stand
// anywhere in the log.
struct HttpCase {
    const char* name;
    std::string request;
    const char* statusLine;
    const char* logLine;
};

// googletest finds this by the argument's type, so it has to stay in the namespace of HttpCase.
void PrintTo(const HttpCase& c, std::ostream* out) {
    *out << c.name;
}

class NotAWebSocket : public testing::TestWithParam<HttpCase> {};

// A server of its own for each case makes the connection the first one, which is why the expected
// log lines can say "client #1".
TEST_P(NotAWebSocket, IsAnsweredInHttpAndClosedWhileTheServerGoesOn) {
    ServerProcess server({"--app-id", kApp});
    BareSocket socket(server.port(), "127.0.0.1");
    ASSERT_TRUE(socket.send(GetParam().request));
    std::string answer;
    ASSERT_TRUE(socket.closedByServer(10s, &answer));
    EXPECT_THAT(answer, StartsWith(GetParam().statusLine));
    EXPECT_TRUE(server.waitForLog(GetParam().logLine)) << server.log();
    RawClient player(server.port());
    EXPECT_TRUE(player.greet(kApp));
}

// The first case asks for no upgrade at all; the other two do, but one names version 8 and one
// leaves out the key. The first log text stops behind the colon because the client's port differs
// from run to run.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAWebSocket,
    testing::Values(
        HttpCase{"aPageRequest", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                 "HTTP/1.1 426 Upgrade Required\r\n",
                 "client #1 dropped: not a WebSocket upgrade request (from 127.0.0.1:"},
        HttpCase{"anOldWebSocketVersion",
                 "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
                 "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 8\r\n\r\n",
                 "HTTP/1.1 426 Upgrade Required\r\n",
                 "client #1 dropped: no valid WebSocket handshake (Sec-WebSocket-Version is not "
                 "13)"},
        HttpCase{"noKey",
                 "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
                 "Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
                 "HTTP/1.1 400 Bad Request\r\n",
                 "client #1 dropped: no valid WebSocket handshake (no Sec-WebSocket-Key field)"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

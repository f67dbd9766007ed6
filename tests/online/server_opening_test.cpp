// The opening of a connection, in-process: the HTTP upgrade request read and answered, and the
// counts that decide whether a new connection gets a place at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

#include <string>
#include <variant>
#include <vector>

#include "ConnectionLimits.h"
#include "WebSocketUpgrade.h"

namespace {

namespace ws = trelline::server::ws;
using testing::HasSubstr;
using testing::StartsWith;
using trelline::server::ConnectionLimits;
using trelline::server::Settings;
using Outcome = ws::Upgrade::Outcome;

// Tests two parts of the server by plain calls, with no process or socket. readUpgrade takes the
// bytes received so far and tells whether they are incomplete, accepted or refused, along with the
// answer to send. ConnectionLimits.admit gives either a Refusal with its reason or a Ticket that
// holds a place: not greeted at first, a client's after greet(), and given back by release() or
// when the ticket is replaced or destroyed. The tests of the counts therefore depend on how long
// their tickets live.
const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";

// Host is put in without being asked for, so a request without it has to be written out by hand.
// An empty key or version leaves that field out. The extra lines bring their own line ends, and
// the blank line comes last, so whatever a caller appends lies behind the header.
std::string request(const std::string& extraLines, const std::string& firstLine = "GET / HTTP/1.1",
                    const std::string& key = kKey, const std::string& version = "13") {
    std::string r = firstLine + "\r\nHost: 127.0.0.1:9090\r\n";
    r += extraLines;
    if (!key.empty()) r += "Sec-WebSocket-Key: " + key + "\r\n";
    if (!version.empty()) r += "Sec-WebSocket-Version: " + version + "\r\n";
    return r + "\r\n";
}

const std::string kUpgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";

TEST(Upgrade, TheAcceptKeyIsTheOneOfTheWebSocketStandard) {
    // The example of RFC 6455, section 1.3.
    EXPECT_EQ(ws::acceptKeyFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(Upgrade, AnAcceptedRequestIsAnsweredAndTheFramesBehindItAreLeft) {
    // The protocol's name in other letter case and Upgrade as one item of a list must be accepted
    // as well.
    const std::string r = request("Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n");
    // The two extra bytes begin a WebSocket frame that came in the same read as the request.
    const ws::Upgrade u = ws::readUpgrade(r + "\x82\x80");
    ASSERT_EQ(u.outcome, Outcome::accepted) << u.problem;
    // The count stops in front of those two bytes, so a caller can cut there and hand the rest to
    // whatever reads frames.
    EXPECT_EQ(u.requestBytes, r.size());
    EXPECT_EQ(u.host, "127.0.0.1:9090");
    EXPECT_THAT(u.response, StartsWith("HTTP/1.1 101 Switching Protocols\r\n"));
    EXPECT_THAT(u.response,
                HasSubstr("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
    EXPECT_THAT(u.response, HasSubstr("\r\nUpgrade: websocket\r\n"));
    EXPECT_EQ(u.response.substr(u.response.size() - 4), "\r\n\r\n");
}

TEST(Upgrade, APartOfARequestWaitsForTheRest) {
    const std::string r = request(kUpgrade);
    // The longest piece lacks just the final line feed. TCP may deliver a request in pieces of any
    // size, so a short one must be waited on and not refused.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, r.size() / 2, r.size() - 1})
        EXPECT_EQ(ws::readUpgrade(r.substr(0, n)).outcome, Outcome::incomplete) << n;
}

// notAnUpgrade tells requests that ask for no WebSocket from those that ask wrongly or cannot be
// read. The status is compared as a prefix, so "HTTP/1.1 426" is enough.
struct BadRequest {
    const char* name;
    std::string bytes;
    const char* status;   // the answer's status line starts so
    const char* problem;  // what the log says
    bool notAnUpgrade;
};

// Without this googletest would show a failing case as the raw memory of the struct.
void PrintTo(const BadRequest& b, std::ostream* out) {
    *out << b.name;
}

class RefusedUpgrade : public testing::TestWithParam<BadRequest> {};

TEST_P(RefusedUpgrade, IsAnsweredWithAnHttpErrorThatNamesTheFault) {
    const ws::Upgrade u = ws::readUpgrade(GetParam().bytes);
    ASSERT_EQ(u.outcome, Outcome::refused);
    EXPECT_THAT(u.response, StartsWith(GetParam().status));
    EXPECT_THAT(u.response, HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(u.problem, HasSubstr(GetParam().problem));
    EXPECT_EQ(u.notAnUpgrade, GetParam().notAnUpgrade);
}

// shortKey is 8 base64 characters with one "=", so 5 bytes where a key has 16. notHttp gives its
// length, 9 + 4 = 13, because it holds zero bytes at which a C string would end. headerTooLarge
// has no end of header, yet at the limit it must be refused and not waited on; longHeaderEnded is
// complete, but its 9000 filler bytes alone pass 8192.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedUpgrade,
    testing::Values(
        BadRequest{"plainPageRequest", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
                   "HTTP/1.1 426 Upgrade Required", "not a WebSocket upgrade request", true},
        BadRequest{"post", request(kUpgrade, "POST / HTTP/1.1"), "HTTP/1.1 426",
                   "not a WebSocket upgrade request", true},
        BadRequest{"http10", request(kUpgrade, "GET / HTTP/1.0"), "HTTP/1.1 426",
                   "not a WebSocket upgrade request", true},
        BadRequest{"noHost",
                   "GET / HTTP/1.1\r\n" + kUpgrade + "Sec-WebSocket-Key: " + kKey +
                       "\r\nSec-WebSocket-Version: 13\r\n\r\n",
                   "HTTP/1.1 400 Bad Request", "no Host field", false},
        BadRequest{"otherProtocol", request("Upgrade: h2c\r\nConnection: Upgrade\r\n"),
                   "HTTP/1.1 426", "not a WebSocket upgrade request", true},
        BadRequest{"noKey", request(kUpgrade, "GET / HTTP/1.1", ""), "HTTP/1.1 400",
                   "no Sec-WebSocket-Key", false},
        BadRequest{"shortKey", request(kUpgrade, "GET / HTTP/1.1", "c2hvcnQ="), "HTTP/1.1 400",
                   "bad Sec-WebSocket-Key", false},
        BadRequest{"keyNotBase64", request(kUpgrade, "GET / HTTP/1.1", "!!!!!!!!!!!!!!!!!!!!!!=="),
                   "HTTP/1.1 400", "bad Sec-WebSocket-Key", false},
        BadRequest{"oldVersion", request(kUpgrade, "GET / HTTP/1.1", kKey, "8"),
                   "HTTP/1.1 426 Upgrade Required\r\n", "Sec-WebSocket-Version is not 13", false},
        BadRequest{"withABody", request(kUpgrade + "Content-Length: 5\r\n") + "hello",
                   "HTTP/1.1 400", "bad HTTP request", false},
        BadRequest{"notHttp", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\r\n\r\n", 13),
                   "HTTP/1.1 400", "bad HTTP request", false},
        BadRequest{"headerTooLarge", std::string(ws::kMaxRequestBytes, 'a'), "HTTP/1.1 431",
                   "larger than 8192 bytes", false},
        BadRequest{"longHeaderEnded",
                   request(kUpgrade + "X-Filler: " + std::string(9000, 'f') + "\r\n"),
                   "HTTP/1.1 431", "larger than 8192 bytes", false}),
    [](const auto& p) { return std::string(p.param.name); });

// The field lets a client that speaks several versions try again with the right one.
TEST(Upgrade, AnOldVersionIsToldTheVersionSpoken) {
    const ws::Upgrade u = ws::readUpgrade(request(kUpgrade, "GET / HTTP/1.1", kKey, "8"));
    EXPECT_THAT(u.response, HasSubstr("\r\nSec-WebSocket-Version: 13\r\n"));
}

// --- the counts -------------------------------------------------------------------------------

boost::asio::ip::address at(const char* text) {
    // Throws on text that is no address, so a typing error in a test fails it loudly.
    return boost::asio::ip::make_address(text);
}

// Three numbers of one type, so the order matters: clients in all, connections per address, and
// those per address not greeted. Other settings keep their defaults.
Settings limitsOf(int maxClients, int perAddress, int ungreetedPerAddress) {
    Settings s;
    s.maxClients = maxClients;
    s.maxClientsPerAddress = perAddress;
    s.maxUngreetedPerAddress = ungreetedPerAddress;
    return s;
}

// Takes the variant by reference, so the ticket in it stays with the caller and keeps its place.
bool admitted(const std::variant<ConnectionLimits::Ticket, ConnectionLimits::Refusal>& place) {
    return std::holds_alternative<ConnectionLimits::Ticket>(place);
}

struct AddressPair {
    const char* first;
    const char* second;
    bool sameCount;
};

TEST(ConnectionLimits, CountsPerIpv4AddressAndPerIpv6Network) {
    // With one place per address, the second connection gets in exactly when it is counted apart
    // from the first. Each pair has fresh counts.
    for (const AddressPair& p : {
             AddressPair{"10.0.0.1", "10.0.0.1", true},
             AddressPair{"10.0.0.1", "10.0.0.2", false},
             AddressPair{"10.0.0.1", "::ffff:10.0.0.1", true},
             AddressPair{"2001:db8:0:1::1", "2001:db8:0:1:ffff::2", true},
             AddressPair{"2001:db8:0:1::1", "2001:db8:0:2::1", false},
             AddressPair{"::1", "127.0.0.1", false},
         }) {
        ConnectionLimits limits(limitsOf(100, 1, 1));
        // Has to outlive the second admit, or its place would be free again by then.
        auto first = limits.admit(at(p.first));
        ASSERT_TRUE(admitted(first)) << p.first;
        auto second = limits.admit(at(p.second));
        EXPECT_EQ(admitted(second), !p.sameCount) << p.first << " then " << p.second;
    }
}

TEST(ConnectionLimits, OnlyGreetedConnectionsAreClientsAndEveryEndGivesItsPlaceBack) {
    // Two clients in all, three connections per address, two of them not greeted.
    ConnectionLimits limits(limitsOf(2, 3, 2));
    auto a = std::get<ConnectionLimits::Ticket>(limits.admit(at("10.0.0.1")));
    auto b = std::get<ConnectionLimits::Ticket>(limits.admit(at("10.0.0.1")));
    const auto third = limits.admit(at("10.0.0.1"));
    ASSERT_FALSE(admitted(third)) << "a third connection not greeted from one address";
    EXPECT_THAT(std::get<ConnectionLimits::Refusal>(third).reason,
                HasSubstr("refused a connection from 10.0.0.1: 2 connections from that address "
                          "not greeted"));
    // Leaves one connection waiting and one client, which makes room for c.
    EXPECT_TRUE(a.greet());
    auto c = std::get<ConnectionLimits::Ticket>(limits.admit(at("10.0.0.1")));
    // Both limits of the address are reached now, three connections with two of them waiting; the
    // reason expected is the one for the total.
    const auto fourth = limits.admit(at("10.0.0.1"));
    ASSERT_FALSE(admitted(fourth)) << "a fourth connection from one address";
    EXPECT_THAT(std::get<ConnectionLimits::Refusal>(fourth).reason,
                HasSubstr("3 connections from that address already"));
    EXPECT_TRUE(b.greet());
    EXPECT_EQ(limits.clients(), 2);
    // A failed greet leaves the ticket usable: the same c succeeds below, once a has given its
    // client place back.
    EXPECT_FALSE(c.greet()) << "the server serves two clients at most";
    a.release();
    EXPECT_TRUE(c.greet());
    b = ConnectionLimits::Ticket();  // the connection ends
    c.release();
    EXPECT_EQ(limits.clients(), 0);
    for (int i = 0; i < 2; ++i) {
        auto again = limits.admit(at("10.0.0.1"));
        EXPECT_TRUE(admitted(again));
    }
}

TEST(ConnectionLimits, ConnectionsNotGreetedAreBoundedOverAllAddresses) {
    // At most as many as the server has client places, but never fewer than 64.
    ConnectionLimits limits(limitsOf(2, 10, 10));
    std::vector<ConnectionLimits::Ticket> held;
    for (int i = 0; i < 64; ++i) {
        auto place = limits.admit(at(("10.0.1." + std::to_string(i)).c_str()));
        ASSERT_TRUE(admitted(place)) << i;
        held.push_back(std::move(std::get<ConnectionLimits::Ticket>(place)));
    }
    // An address not seen before, so just the bound over all addresses can refuse it.
    const auto over = limits.admit(at("10.0.2.1"));
    ASSERT_FALSE(admitted(over));
    EXPECT_THAT(std::get<ConnectionLimits::Refusal>(over).reason,
                HasSubstr("64 connections not greeted"));
    // Takes the waiting connections from 64 to 63, and the next one admitted fills the gap.
    EXPECT_TRUE(held[0].greet());
    auto next = limits.admit(at("10.0.2.1"));
    EXPECT_TRUE(admitted(next)) << "a greeted connection leaves the ungreeted count";
}

}  // namespace

// The room server a desktop program starts in its own process when nothing answers at the default
// loopback address: which addresses it serves, how it checks a port, what it starts and reports,
// and the room client's hook that runs it before each connection attempt. In one process, on
// ports the system hands out.
#include "EmbeddedServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <barrier>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "photon_test_client.h"
#include "trelline/photon/ServerUrl.h"

namespace {

using host::EmbeddedServer;
using host::loopbackListenAddress;
using host::ProbeResult;
using host::probeTcp;
using server_test::serviceUntil;
using server_test::TestClient;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Passed to every direct port check in these tests as its time limit.
constexpr std::chrono::milliseconds kProbeLimit{250};

// A TCP socket of the test's own on 127.0.0.1: bound to a port the system picks, listening or not.
class OwnSocket {
  public:
    // Leaves the socket open on a port of its own, or throws if any step fails. The zeroed address
    // keeps sin_port at 0, which makes bind ask the system for a free port.
    explicit OwnSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order matters and each step runs only if the one before succeeded: bind fixes the
        // port, listen is skipped for a socket that is merely bound, and getsockname then
        // overwrites address with the port the system chose. size is the input length for bind and
        // both input and output for getsockname.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
            (listening && ::listen(fd_, 4) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot make a loopback socket");
        // getsockname gives the port in network byte order, so it is converted before it is used
        // as a number: the bytes 0x23 0x82 become 9090.
        port_ = ntohs(address.sin_port);
    }
    ~OwnSocket() { close(); }
    // The object owns its descriptor; a copy would close the same number a second time.
    OwnSocket(const OwnSocket&) = delete;
    OwnSocket& operator=(const OwnSocket&) = delete;

    // Gives the port back early. Setting fd_ to -1 makes a second call, such as the destructor's,
    // do nothing. port_ is kept, so port() and url() still name the freed port, which the tests
    // use after closing.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

  private:
    // Negative once closed.
    int fd_;
    std::uint16_t port_ = 0;
};

// The result is also compared with the reported lines, so it must match the text of the address
// handed to prepare().
std::string loopbackUrl(std::uint16_t port) {
    return "ws://127.0.0.1:" + std::to_string(port);
}

// What an EmbeddedServer reported, split into its own lines and the server's log lines.
class Reports {
  public:
    // The returned function holds a pointer to this object, so a Reports must outlive the
    // EmbeddedServer that writes to it; the tests declare it first for that reason. The lock
    // allows lines to arrive from another thread while the test reads.
    EmbeddedServer::Report sink() {
        return [this](engine::LogLevel level, const std::string& tag, const std::string& line) {
            std::lock_guard lock(mutex_);
            // The tag decides the list. Lines tagged "trelline" are stored without it, and only
            // the Warning level leaves a mark on them. Any other tag is kept in front: tag "room
            // server" with line "x" is stored as "room server: x".
            if (tag == "trelline") {
                own_.push_back((level == engine::LogLevel::Warning ? "warning: " : "") + line);
            } else {
                server_.push_back(tag + ": " + line);
            }
        };
    }
    // Returns a copy made under the lock, so a matcher can walk it while more lines come in.
    [[nodiscard]] std::vector<std::string> own() {
        std::lock_guard lock(mutex_);
        return own_;
    }
    [[nodiscard]] std::vector<std::string> server() {
        std::lock_guard lock(mutex_);
        return server_;
    }

  private:
    // Guards both lists.
    std::mutex mutex_;
    std::vector<std::string> own_;
    std::vector<std::string> server_;
};

// Waits for a connectReturn with any result, so a failed attempt ends the wait too, and only then
// requires result 0. The client is local, so it is gone again when the function returns.
bool connectsTo(const std::string& url) {
    TestClient client;
    if (!client.connectTo(url)) return false;
    return serviceUntil({&client}, [&] { return client.sawPrefix("connectReturn"); }) &&
           client.sawPrefix("connectReturn 0 ");
}

// --- addresses ----------------------------------------------------------------------------------

struct AddressCase {
    std::string url;
    // The address to listen on, or nullopt where the URL must not be served from this program.
    std::optional<std::string> listenAddress;
};

class LoopbackAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(LoopbackAddress, IsServedOnlyForThisMachine) {
    EXPECT_EQ(loopbackListenAddress(GetParam().url), GetParam().listenAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, LoopbackAddress,
    testing::Values(AddressCase{"ws://127.0.0.1:9090", "127.0.0.1"},
                    AddressCase{"ws://127.0.0.1:9090/rooms", "127.0.0.1"},
                    AddressCase{"ws://127.4.5.6:1000", "127.4.5.6"},
                    AddressCase{"ws://localhost:9090", "127.0.0.1"},
                    AddressCase{"ws://LocalHost:9090", "127.0.0.1"},
                    AddressCase{"wss://127.0.0.1:9090", std::nullopt},
                    AddressCase{"wss://localhost:9090", std::nullopt},
                    AddressCase{"ws://[::1]:9090", "::1"},
                    AddressCase{"ws://127.0.0.1", "127.0.0.1"},
                    AddressCase{"ws://192.168.1.20:9090", std::nullopt},
                    AddressCase{"ws://0.0.0.0:9090", std::nullopt},
                    AddressCase{"ws://128.0.0.1:9090", std::nullopt},
                    AddressCase{"ws://rooms.example:9090", std::nullopt},
                    AddressCase{"ws://127.0.0.1.rooms.example:9090", std::nullopt},
                    AddressCase{"ws://[::2]:9090", std::nullopt},
                    AddressCase{"http://127.0.0.1:9090", std::nullopt},
                    AddressCase{"127.0.0.1:9090", std::nullopt}, AddressCase{"", std::nullopt}));

// --- port check ---------------------------------------------------------------------------------

TEST(Probe, TellsAListeningPortFromOneNobodyListensOn) {
    // Nothing calls accept on this socket: the system completes connections into the listen queue
    // by itself, which is enough for the check to be answered.
    OwnSocket listening(true);
    EXPECT_EQ(probeTcp("127.0.0.1", listening.port(), kProbeLimit), ProbeResult::answered);
    OwnSocket bound(false);
    EXPECT_EQ(probeTcp("127.0.0.1", bound.port(), kProbeLimit), ProbeResult::refused);
    listening.close();
    EXPECT_EQ(probeTcp("127.0.0.1", listening.port(), kProbeLimit), ProbeResult::refused);
}

// Even localhost gives unknown, not refused: the check takes numeric addresses and does not
// resolve names.
TEST(Probe, AnAddressThatIsNoIpCannotBeTried) {
    EXPECT_EQ(probeTcp("localhost", 9090, kProbeLimit), ProbeResult::unknown);
    EXPECT_EQ(probeTcp("", 9090, kProbeLimit), ProbeResult::unknown);
}

// --- starting and reporting ---------------------------------------------------------------------

TEST(Embedded, StartsAServerWhereNothingAnswersAndReportsIt) {
    Reports reports;
    EmbeddedServer embedded(reports.sink());
    const std::uint16_t port = server_test::freeLoopbackPort();
    const std::string url = loopbackUrl(port);
    embedded.prepare(url);
    // Checked without waiting: prepare() returns with the server already running.
    ASSERT_TRUE(embedded.isRunning());
    EXPECT_EQ(embedded.port(), port);
    EXPECT_THAT(reports.own(), ElementsAre("started a room server in this program on " + url));
    EXPECT_TRUE(connectsTo(url));
    // With the defaults of the stand-alone server: its own threads, any application id.
    ASSERT_FALSE(reports.server().empty());
    EXPECT_THAT(reports.server().front(), testing::StartsWith("room server: "));
    // The space after the port ends the number, so a longer port that starts with the same digits
    // does not match.
    EXPECT_THAT(reports.server().front(),
                HasSubstr(" listening on 127.0.0.1:" + std::to_string(port) + " "));
    EXPECT_THAT(reports.server().front(), HasSubstr("any application id accepted"));

    embedded.prepare(url);  // its own server answers: nothing new to say
    EXPECT_EQ(reports.own().size(), 1u);
    embedded.stop();
    EXPECT_FALSE(embedded.isRunning());
    // Once stop() has returned, the port already refuses connections.
    EXPECT_EQ(probeTcp("127.0.0.1", port, kProbeLimit), ProbeResult::refused);
}

TEST(Embedded, UsesAServerThatAnswersAndSaysSoOnce) {
    // Two EmbeddedServer objects in one process play the part of two programs.
    Reports firstReports;
    EmbeddedServer first(firstReports.sink());
    const std::string url = loopbackUrl(server_test::freeLoopbackPort());
    first.prepare(url);
    ASSERT_TRUE(first.isRunning());

    Reports secondReports;
    EmbeddedServer second(secondReports.sink());
    second.prepare(url);
    second.prepare(url);
    EXPECT_FALSE(second.isRunning());
    EXPECT_THAT(secondReports.own(), ElementsAre("using the room server at " + url));

    // The first one goes away; the next attempt of the second starts its own.
    first.stop();
    // Having used another server earlier does not settle the matter: each prepare() looks at the
    // address afresh.
    second.prepare(url);
    EXPECT_TRUE(second.isRunning());
    EXPECT_THAT(secondReports.own(),
                ElementsAre("using the room server at " + url,
                            "started a room server in this program on " + url));
    EXPECT_TRUE(connectsTo(url));
}

TEST(Embedded, NeverServesAnAddressOfAnotherMachine) {
    Reports reports;
    EmbeddedServer embedded(reports.sink());
    // TEST-NET-1: never routed, so nothing could answer; it is not probed either.
    embedded.prepare("ws://192.0.2.1:9090");
    EXPECT_FALSE(embedded.isRunning());
    // The address is still reported as the one in use, although nothing was checked or started.
    EXPECT_THAT(reports.own(), ElementsAre("using the room server at ws://192.0.2.1:9090"));
    EXPECT_THAT(reports.server(), IsEmpty());
}

TEST(Embedded, APortTakenBySomethingSilentIsAWarningOnceAndTriedAgainLater) {
    Reports reports;
    EmbeddedServer embedded(reports.sink());
    OwnSocket taken(false);  // bound, not listening: refuses connections, yet cannot be bound
    embedded.prepare(taken.url());
    embedded.prepare(taken.url());
    EXPECT_FALSE(embedded.isRunning());
    ASSERT_EQ(reports.own().size(), 1u);
    // The "warning: " in front comes from the sink and only for the Warning level, so this checks
    // the level as well as the text. The reason after the last colon is left open.
    EXPECT_THAT(reports.own()[0],
                HasSubstr("warning: cannot start a room server on " + taken.url() + ": "));

    // Frees the port; the URL used next is still the same one.
    taken.close();
    embedded.prepare(taken.url());
    EXPECT_TRUE(embedded.isRunning());
    EXPECT_EQ(reports.own().back(), "started a room server in this program on " + taken.url());
}

// Two programs that find no server at the same moment: whichever way their checks and listens
// interleave, exactly one server runs and neither reports a problem.
TEST(Embedded, TwoStartingAtOnceEndWithExactlyOneServer) {
    // The interleaving differs from run to run, so the race is repeated, each round with a new
    // port and new objects.
    for (int round = 0; round < 10; ++round) {
        const std::string url = loopbackUrl(server_test::freeLoopbackPort());
        Reports reportsA;
        Reports reportsB;
        EmbeddedServer a(reportsA.sink());
        EmbeddedServer b(reportsB.sink());
        // Holds both threads until the two have arrived, so that the prepare() calls overlap as
        // closely as possible.
        std::barrier start(2);
        std::thread other([&] {
            start.arrive_and_wait();
            b.prepare(url);
        });
        start.arrive_and_wait();
        a.prepare(url);
        // After the join both calls have finished, so the states and reports below are final.
        other.join();
        EXPECT_NE(a.isRunning(), b.isRunning()) << "round " << round;
        const std::vector<std::string> started{"started a room server in this program on " + url};
        const std::vector<std::string> using_{"using the room server at " + url};
        // The whole list is compared, so a warning or a second line on either side fails the
        // round.
        EXPECT_EQ(reportsA.own(), a.isRunning() ? started : using_) << "round " << round;
        EXPECT_EQ(reportsB.own(), b.isRunning() ? started : using_) << "round " << round;
        EXPECT_TRUE(connectsTo(url)) << "round " << round;
    }
}

// --- the room client's hook ---------------------------------------------------------------------

class Hook : public testing::Test {
  protected:
    // The server URL and the hook are set for the whole process, so they are cleared after each
    // test, also when an ASSERT ended it early.
    void TearDown() override {
        trelline::photon::setServerUrl("");
        trelline::photon::setBeforeConnectHook({});
    }
};

// The default server of the room client, reached through the hook: a connect to it finds the
// started server; once the starter is gone, nothing is started any more.
TEST_F(Hook, RunsBeforeEachConnectToTheDefaultServerUntilTheStarterGoes) {
    const std::string url = loopbackUrl(server_test::freeLoopbackPort());
    trelline::photon::setServerUrl(url);
    Reports reports;
    {
        EmbeddedServer embedded(reports.sink());
        embedded.installAsConnectHook();
        TestClient client;
        ASSERT_TRUE(client.client.connect(ExitGames::LoadBalancing::AuthenticationValues(),
                                          L"Android",
                                          ExitGames::LoadBalancing::Client::M_NAMESERVER));
        // Holds before the client is serviced at all: the hook runs inside connect() itself.
        EXPECT_TRUE(embedded.isRunning());
        EXPECT_TRUE(serviceUntil({&client}, [&] { return client.sawPrefix("connectReturn"); }));
        EXPECT_TRUE(client.sawPrefix("connectReturn 0 "));
        client.client.disconnect();
        // The disconnect is seen through while the server is still running; the end of the block
        // then destroys the client first and the starter after it.
        EXPECT_TRUE(serviceUntil({&client}, [&] { return client.saw("disconnectReturn"); }));
    }
    EXPECT_THAT(reports.own(), ElementsAre("started a room server in this program on " + url));

    TestClient late;
    // connect() returning true means only that an attempt began. The failure arrives later as a
    // connectReturn with a result other than 0.
    ASSERT_TRUE(late.client.connect(ExitGames::LoadBalancing::AuthenticationValues(), L"Android",
                                    ExitGames::LoadBalancing::Client::M_NAMESERVER));
    EXPECT_TRUE(serviceUntil({&late}, [&] { return late.sawPrefix("connectReturn"); }));
    EXPECT_FALSE(late.sawPrefix("connectReturn 0 "));
    EXPECT_EQ(reports.own().size(), 1u);
}

TEST_F(Hook, AConnectToANamedAddressDoesNotRunIt) {
    int runs = 0;
    // This hook only counts and starts no server, so nothing is set up to answer at the URL.
    trelline::photon::setBeforeConnectHook([&runs](const std::string&) { ++runs; });
    const std::string url = loopbackUrl(server_test::freeLoopbackPort());
    trelline::photon::setServerUrl(url);
    TestClient named;
    ASSERT_TRUE(named.connectTo(url));
    // The named address equals the default one, so what matters is how the connect was asked for,
    // not where it goes.
    EXPECT_EQ(runs, 0);
    TestClient byDefault;
    ASSERT_TRUE(byDefault.client.connect(ExitGames::LoadBalancing::AuthenticationValues(),
                                         L"Android",
                                         ExitGames::LoadBalancing::Client::M_NAMESERVER));
    EXPECT_EQ(runs, 1);
    // A connect refused before any attempt (one already under way) runs nothing either.
    EXPECT_FALSE(byDefault.client.connect(ExitGames::LoadBalancing::AuthenticationValues(),
                                          L"Android",
                                          ExitGames::LoadBalancing::Client::M_NAMESERVER));
    EXPECT_EQ(runs, 1);
}

}  // namespace

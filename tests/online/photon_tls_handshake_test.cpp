// wss:// in the room client: the server's certificate is checked against the trusted store and
// the host name, and a failure is a connect error that says why - never a quiet fall back to
// plain ws://. The servers are real: `openssl s_server` for certificates the room server would
// not be given, and trelline-server itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "photon_test_client.h"
#include "photon_tls_support.h"
#include "server_process.h"

namespace {

using namespace server_test;
using testing::HasSubstr;
using testing::Not;
using tls_test::Certificates;
using tls_test::KeyPair;
using tls_test::OpensslServer;
using tls_test::TrustedAuthority;

const std::string kAppIdText = kAppId.UTF8Representation();
constexpr int kCannotConnect = LB::StatusCode::EXCEPTION_ON_CONNECT;

// Connects to `url` and services the client until its connect attempt has ended.
void connectAndWait(TestClient& c, const std::string& url) {
    ASSERT_TRUE(c.connectTo(url));
    ASSERT_TRUE(c.calls.empty()) << "nothing is reported outside service()";
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("connectReturn"); })) << url;
}

// The one call a failed attempt makes, with its reason.
std::string failedConnect(const std::string& url, const std::string& reason) {
    return "connectReturn " + std::to_string(kCannotConnect) + " 'cannot connect to " + url + ": " +
           reason + "'  ";
}

struct RefusedCertificate {
    const char* name;
    KeyPair Certificates::*presented;
    bool trustAuthority;
    const char* host;
    std::string reason;
    friend void PrintTo(const RefusedCertificate& c, std::ostream* os) { *os << c.name; }
};

class CertificateRefused : public testing::TestWithParam<RefusedCertificate> {};

// The handshake stops at the certificate; the client reports it as a server it cannot reach,
// with the check's verdict, in the connect result and in its log.
TEST_P(CertificateRefused, EndsTheAttemptWithTheReason) {
    const RefusedCertificate& r = GetParam();
    const Certificates& made = Certificates::get();
    OpensslServer server(made.*r.presented);
    std::optional<TrustedAuthority> trust;
    if (r.trustAuthority) trust.emplace(made.authority);
    TestClient c;
    const std::string url = std::string("wss://") + r.host + ":" + std::to_string(server.port());
    connectAndWait(c, url);
    const std::string reason = "TLS handshake failed: certificate verify failed: " + r.reason;
    EXPECT_THAT(c.calls, testing::ElementsAre(failedConnect(url + "/", reason)));
    EXPECT_THAT(c.debugLines, testing::Contains(HasSubstr(reason)));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CertificateRefused,
    testing::Values(RefusedCertificate{"UntrustedAuthority", &Certificates::loopback, false,
                                       "127.0.0.1", "unable to get local issuer certificate"},
                    RefusedCertificate{"SelfSigned", &Certificates::selfSigned, true, "localhost",
                                       "self-signed certificate"},
                    RefusedCertificate{"Expired", &Certificates::expired, true, "127.0.0.1",
                                       "certificate has expired"},
                    RefusedCertificate{"WrongHostName", &Certificates::otherHost, true, "localhost",
                                       "hostname mismatch (the certificate is not for localhost)"},
                    RefusedCertificate{
                        "WrongAddress", &Certificates::otherHost, true, "127.0.0.1",
                        "IP address mismatch (the certificate is not for 127.0.0.1)"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A certificate the client accepts gets it past TLS: what stops it then is the status page
// s_server sends instead of a WebSocket answer.
class CertificateAccepted : public testing::TestWithParam<const char*> {};

TEST_P(CertificateAccepted, GetsTheClientToTheWebSocketHandshake) {
    const Certificates& made = Certificates::get();
    OpensslServer server(made.loopback);
    TrustedAuthority trust(made.authority);
    TestClient c;
    const std::string url =
        std::string("wss://") + GetParam() + ":" + std::to_string(server.port());
    connectAndWait(c, url);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_THAT(c.calls[0],
                HasSubstr("cannot connect to " + url + "/: WebSocket handshake failed"));
    EXPECT_THAT(c.calls[0], Not(HasSubstr("TLS")));
}

INSTANTIATE_TEST_SUITE_P(Hosts, CertificateAccepted, testing::Values("127.0.0.1", "localhost"));

// The host name goes out as SNI: a server holding a certificate for another name by default and
// the right one for "localhost" hands the right one over.
TEST(Tls, TheHostNameGoesOutSoTheServerCanPickItsCertificate) {
    const Certificates& made = Certificates::get();
    OpensslServer server(made.otherHost, {"-servername", "localhost", "-cert2",
                                          made.loopback.certificate, "-key2", made.loopback.key});
    TrustedAuthority trust(made.authority);
    TestClient c;
    connectAndWait(c, "wss://localhost:" + std::to_string(server.port()));
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_THAT(c.calls[0], HasSubstr("WebSocket handshake failed"));
    EXPECT_THAT(c.calls[0], Not(HasSubstr("mismatch")));
}

// wss:// to a server that speaks plain WebSocket fails in the TLS handshake: the client never
// greets it in the clear.
TEST(Tls, APlainServerBehindAWssAddressIsAnErrorNotAPlainConnection) {
    ServerProcess server({"--app-id", kAppIdText, "--verbose"});
    TestClient c;
    const std::string url = "wss://127.0.0.1:" + std::to_string(server.port());
    connectAndWait(c, url);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_THAT(c.calls[0],
                testing::StartsWith("connectReturn " + std::to_string(kCannotConnect) +
                                    " 'cannot connect to " + url + "/: TLS handshake failed: "));
    EXPECT_THAT(c.calls, Not(testing::Contains(testing::StartsWith("onAvailableRegions"))));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

// A refused certificate costs that attempt only: the same client connects once the server
// presents one it trusts.
TEST(Tls, AfterARefusedCertificateTheNextAttemptStartsAfresh) {
    const Certificates& made = Certificates::get();
    TrustedAuthority trust(made.authority);
    TestClient c;
    {
        OpensslServer expired(made.expired);
        connectAndWait(c, "wss://127.0.0.1:" + std::to_string(expired.port()));
        EXPECT_THAT(c.calls.back(), HasSubstr("certificate has expired"));
    }
    OpensslServer good(made.loopback);
    c.calls.clear();
    connectAndWait(c, "wss://127.0.0.1:" + std::to_string(good.port()));
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_THAT(c.calls[0], HasSubstr("WebSocket handshake failed"));
}

}  // namespace

// trelline-server over TLS (wss://): certificates made by the test with the openssl command,
// clients that verify them, clients that cannot speak to the encrypted port, and certificate
// files the server cannot use (a clear error at start, never a plain server instead).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "photon_tls_support.h"
#include "server_bare_socket.h"
#include "server_process.h"
#include "server_tls_client.h"
#include "trelline/server/OpenSslTls.h"
#include "trelline/server/Server.h"

namespace {

using namespace server_test;
using namespace std::chrono_literals;
namespace wire = trelline::wire;
using testing::HasSubstr;
using testing::Not;

// Goes to the server as --app-id and to the clients' greetings, so both sides name the same
// application.
const std::string kApp = "e58b2d17-tls-test";

// Shared by the tests in this file; what they get is a reference, so none of them owns or changes
// the files' description.
const tls_test::Certificates& certificates() {
    return tls_test::Certificates::get();
}

// Builds the command line for an encrypted server from one certificate and its key, then appends
// `more`, so a test can add options such as --max-queued-bytes without repeating the TLS part.
std::vector<std::string> encrypted(const tls_test::KeyPair& pair,
                                   std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--app-id",       kApp,        "--tls-cert",
                                          pair.certificate, "--tls-key", pair.key};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(Tls, TwoVerifyingClientsMeetAndPlay) {
    ServerProcess server(encrypted(certificates().loopback));
    auto trust = trusting(certificates().authority);
    TlsRawClient a(server.port(), trust);
    TlsRawClient b(server.port(), trust, "localhost");
    ASSERT_TRUE(a.ok()) << a.tlsError() << "\n" << server.log();
    ASSERT_TRUE(b.ok()) << b.tlsError() << "\n" << server.log();
    ASSERT_TRUE(meet(a, b, kApp));
    // One event goes from a to b and another comes back, so data is encrypted and decrypted in
    // both directions after the handshake, by both clients.
    ASSERT_TRUE(a.send(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::int32_t{4}}}));
    const auto move = b.receiveA<wire::CustomEvent>();
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->content, wire::Value{std::int32_t{4}});
    ASSERT_TRUE(b.send(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::string("back")}}));
    const auto answer = a.receiveA<wire::CustomEvent>();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->content, wire::Value{std::string("back")});
    EXPECT_THAT(server.log(), HasSubstr("threads, TLS"));
    EXPECT_THAT(server.log(), Not(HasSubstr("dropped")));
}

TEST(Tls, TheRegionListNamesTheEncryptedAddress) {
    ServerProcess server(encrypted(certificates().loopback));
    auto trust = trusting(certificates().authority);
    TlsRawClient client(server.port(), trust, "localhost");
    ASSERT_TRUE(client.ok()) << client.tlsError();
    ASSERT_TRUE(client.send(wire::Hello{wire::kProtocolVersion, kApp, "2.0", "tls", ""}));
    const auto regions = client.receiveA<wire::Regions>();
    ASSERT_TRUE(regions.has_value());
    ASSERT_EQ(regions->servers.size(), 1u);
    EXPECT_EQ(regions->servers[0], "wss://localhost:" + std::to_string(server.port()) + "/");
}

TEST(Tls, ABurstToAClientThatReadsLateArrivesWholeAndInOrder) {
    // Far more than the sockets hold: the encrypted queue waits for the socket as a plain one.
    ServerProcess server(encrypted(certificates().loopback, {"--max-queued-bytes", "8388608"}));
    auto trust = trusting(certificates().authority);
    TlsRawClient sender(server.port(), trust);
    TlsRawClient receiver(server.port(), trust);
    ASSERT_TRUE(meet(sender, receiver, kApp));
    constexpr int kEvents = 300;
    // The text depends on i alone, so the receiving loop can build it again and compare. Event 3
    // starts with "3:" and is filled with 'd' up to 100 + 111 = 211 characters; event 299 has 100
    // + 11063 % 4000 = 3163. Lengths stay between 100 and 4099, so the number in front is never
    // cut off, and 300 events hold less than 1.3 million characters, well under the 8388608 bytes
    // allowed in the queue.
    auto content = [](int i) {
        std::string text = std::to_string(i) + ":";
        text.resize(static_cast<std::size_t>(100 + i * 37 % 4000), static_cast<char>('a' + i % 26));
        return wire::Value{text};
    };
    // The whole burst is sent before the receiver reads its first event. Reading in between would
    // keep the queue short and leave the waiting path untested.
    for (int i = 0; i < kEvents; ++i)
        ASSERT_TRUE(sender.send(wire::RaiseEvent{1, true, 0, 0, content(i)})) << i;
    // Gives the server time to take the burst in and fill the receiver's socket while nobody reads
    // from it.
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < kEvents; ++i) {
        const auto got = receiver.receiveA<wire::CustomEvent>();
        ASSERT_TRUE(got.has_value()) << "event " << i << " missing\n" << server.log();
        // Comparing with content(i) catches a lost, repeated, reordered or damaged event at the
        // first index where it shows.
        ASSERT_EQ(got->content, content(i)) << "event " << i;
    }
    EXPECT_THAT(server.log(), Not(HasSubstr("dropped")));
}

TEST(Tls, APlainClientAtTheEncryptedPortIsToldAndTheServerGoesOn) {
    ServerProcess server(encrypted(certificates().loopback));
    RawClient plain(server.port());
    EXPECT_FALSE(plain.ok());
    BareSocket browserLike(server.port(), "127.0.0.1");
    ASSERT_TRUE(browserLike.send(upgradeRequest()));
    std::string answer;
    EXPECT_TRUE(browserLike.closedByServer(10s, &answer));
    EXPECT_THAT(answer, testing::StartsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_THAT(answer, HasSubstr("wss://"));
    EXPECT_TRUE(server.waitForLog("dropped: TLS handshake failed (http request)")) << server.log();

    // After two clients that failed, a proper one must still get through TLS, the WebSocket
    // handshake and the greeting on the same server.
    auto trust = trusting(certificates().authority);
    TlsRawClient client(server.port(), trust);
    EXPECT_TRUE(client.ok() && client.greet(kApp)) << client.tlsError();
}

TEST(Tls, AClientThatDoesNotTrustTheCertificateFailsAndTheServerGoesOn) {
    ServerProcess server(encrypted(certificates().loopback));
    // This client's one authority is an unrelated self-signed certificate, so the chain of the
    // server's loopback certificate ends at nothing it trusts, and the handshake fails on the
    // client's side.
    auto otherTrust = trusting(certificates().selfSigned.certificate);
    TlsRawClient distrusting(server.port(), otherTrust);
    EXPECT_FALSE(distrusting.ok());
    EXPECT_THAT(distrusting.tlsError(), HasSubstr("certificate verify failed"));
    EXPECT_TRUE(server.waitForLog("dropped: TLS handshake failed (")) << server.log();

    auto trust = trusting(certificates().authority);
    // The authority is the right one here, so the chain verifies. What fails is the host name
    // check, because the certificate is not made out to rooms.example.
    TlsRawClient wrongName(server.port(), trust, "rooms.example");
    EXPECT_FALSE(wrongName.ok()) << "the certificate names this machine only";

    TlsRawClient client(server.port(), trust);
    EXPECT_TRUE(client.ok() && client.greet(kApp)) << client.tlsError();
}

TEST(Tls, AStoppingServerClosesEncryptedConnectionsCleanly) {
    ServerProcess server(encrypted(certificates().loopback));
    auto trust = trusting(certificates().authority);
    TlsRawClient client(server.port(), trust);
    // The greeting makes sure that one connection is fully open before the signal, which the count
    // of 1 in the log below relies on.
    ASSERT_TRUE(client.greet(kApp));
    server.signal(SIGTERM);
    EXPECT_TRUE(client.closedByServer());
    const auto status = server.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a server
    // killed by the signal itself would fail here.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server.log();
    EXPECT_THAT(server.log(), HasSubstr("stopped; closed 1 connections"));
    EXPECT_THAT(server.log(), Not(HasSubstr("did not finish")));
}

TEST(Tls, AHalfTlsHandshakeEndsAtTheHandshakeDeadline) {
    ServerProcess server(encrypted(certificates().loopback));
    BareSocket half(server.port(), "127.0.0.1");
    // The length is given because the string holds a zero byte, where a conversion from a C string
    // would stop. The record header announces 0x0200 = 512 bytes and just one follows, so the
    // server is left waiting for the rest.
    ASSERT_TRUE(half.send(std::string("\x16\x03\x01\x02\x00\x01", 6)));  // a ClientHello begins
    // The 15 seconds leave room above the server's own deadline of 5000 ms, which is what has to
    // end the connection.
    EXPECT_TRUE(half.closedByServer(15s));
    EXPECT_TRUE(server.waitForLog("dropped: no WebSocket handshake within 5000 ms"))
        << server.log();
}

// --- files the server cannot use ------------------------------------------------------------

// A file in a folder of this test process's own, gone when the process ends.
std::string scratch(const std::string& name) {
    // Local to the function, with one static instance below: the folder is made at the first call,
    // shared by later calls and removed when the statics are destroyed at exit.
    struct Folder {
        std::filesystem::path path;
        Folder() {
            // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string, and
            // the real path is known only after the call.
            std::string pattern =
                (std::filesystem::temp_directory_path() / "trelline-server-tls-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a scratch folder");
            path = pattern;
        }
        ~Folder() {
            // With an error code remove_all reports a failure instead of throwing, which a
            // destructor must not do.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    // Returns a path and creates nothing there. The cases for missing files depend on this, and
    // the others make their file or folder themselves.
    return (folder.path / name).string();
}

// What one case gives the server and what it expects back. Both are built together because the
// message repeats the path used in the arguments.
struct Unusable {
    std::vector<std::string> arguments;
    std::string message;  // what the error says, naming the file
};

struct BadFiles {
    const char* name;
    // Made when the test runs, not when the tests are listed: the files come with it.
    Unusable (*make)(const tls_test::Certificates&);
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const BadFiles& b, std::ostream* out) {
    *out << b.name;
}

// The lambdas capture nothing, so they convert to the plain function pointer in `make`; the
// certificates come in as an argument for that reason.
const BadFiles kBadFiles[] = {
    {"missingCertificate",
     [](const tls_test::Certificates& c) {
         const std::string missing = scratch("missing.pem");
         return Unusable{
             {"--tls-cert", missing, "--tls-key", c.loopback.key},
             "cannot read the TLS certificate " + missing + ": No such file or directory"};
     }},
    {"missingKey",
     [](const tls_test::Certificates& c) {
         const std::string missing = scratch("missing.key");
         return Unusable{{"--tls-cert", c.loopback.certificate, "--tls-key", missing},
                         "cannot read the TLS key " + missing + ": No such file or directory"};
     }},
    {"certificateNotPem",
     [](const tls_test::Certificates& c) {
         const std::string garbage = scratch("garbage.pem");
         // The stream is a temporary, closed at the end of this statement, so the text is on disk
         // before the server is started.
         std::ofstream(garbage) << "not a certificate\n";
         return Unusable{{"--tls-cert", garbage, "--tls-key", c.loopback.key},
                         "the TLS certificate " + garbage + " is not a PEM certificate"};
     }},
    {"certificateAFolder",
     [](const tls_test::Certificates& c) {
         // Expects the "not a PEM certificate" message rather than "cannot read": the path exists,
         // but holds no certificate text.
         const std::string folder = scratch("a-folder");
         std::filesystem::create_directories(folder);
         return Unusable{{"--tls-cert", folder, "--tls-key", c.loopback.key},
                         "the TLS certificate " + folder + " is not a PEM certificate"};
     }},
    {"keyNotPem",
     [](const tls_test::Certificates& c) {
         // The certificate stands in for the key: a file that exists and can be read, but holds
         // the wrong kind of PEM block.
         return Unusable{
             {"--tls-cert", c.loopback.certificate, "--tls-key", c.loopback.certificate},
             "the TLS key " + c.loopback.certificate + " is not a PEM private key"};
     }},
    {"keyOfAnotherCertificate",
     [](const tls_test::Certificates& c) {
         // Each file is valid by itself; the error can only come from comparing the key with the
         // certificate, and the message has to name both.
         return Unusable{{"--tls-cert", c.loopback.certificate, "--tls-key", c.expired.key},
                         "the TLS key " + c.expired.key + " does not belong to the certificate " +
                             c.loopback.certificate};
     }},
    {"certificateWithoutKey",
     [](const tls_test::Certificates& c) {
         return Unusable{{"--tls-cert", c.loopback.certificate},
                         "--tls-cert and --tls-key go together"};
     }},
    {"keyWithoutCertificate",
     [](const tls_test::Certificates& c) {
         return Unusable{{"--tls-key", c.loopback.key}, "--tls-cert and --tls-key go together"};
     }},
};

class UnusableTlsFiles : public testing::TestWithParam<BadFiles> {};

TEST_P(UnusableTlsFiles, StopTheServerAtStartWithTheFileNamed) {
    const Unusable bad = GetParam().make(certificates());
    // Port 0 lets the system choose a free port, so a port already in use cannot be what stops the
    // program.
    std::vector<std::string> arguments = {"--port", "0"};
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    ServerProcess program(ServerProcess::RawTag{}, arguments);
    const auto status = program.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 2) << program.log();
    EXPECT_THAT(program.log(), HasSubstr("trelline-server: " + bad.message));
    // The program has already exited, so a short wait is enough to see that it printed no line on
    // standard output.
    EXPECT_EQ(program.readStdoutLine(100ms), "") << "it must not listen at all";
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableTlsFiles, testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(EmbeddedTls, StartThrowsForFilesItCannotUseAndListensNowhere) {
    trelline::server::Settings settings;
    settings.port = 0;
    settings.tlsCertFile = scratch("missing.pem");
    settings.tlsKeyFile = certificates().loopback.key;
    settings.log = [](const std::string&) {};
    // Declared before the server, which is given its address, so it is destroyed after the server.
    const trelline::server::OpenSslTls tls;
    trelline::server::Server server(settings, &tls);
    try {
        server.start();
        // Records the failure and goes on, so that isRunning() is still checked below. An
        // exception of a type other than runtime_error is not caught and fails the test through
        // GoogleTest.
        ADD_FAILURE() << "started without its certificate";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot read the TLS certificate " + settings.tlsCertFile));
    }
    EXPECT_FALSE(server.isRunning());
}

TEST(EmbeddedTls, ServesEncryptedConnectionsWithTheSettingsFields) {
    trelline::server::Settings settings;
    settings.port = 0;
    settings.appId = kApp;
    settings.tlsCertFile = certificates().loopback.certificate;
    settings.tlsKeyFile = certificates().loopback.key;
    settings.log = [](const std::string&) {};
    const trelline::server::OpenSslTls tls;
    trelline::server::Server server(settings, &tls);
    // The settings ask for port 0, so the port to connect to is known only from what start()
    // returns.
    const auto port = server.start();
    auto trust = trusting(certificates().authority);
    TlsRawClient client(port, trust);
    EXPECT_TRUE(client.ok() && client.greet(kApp)) << client.tlsError();
}

}  // namespace

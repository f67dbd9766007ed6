// The server library alone, as the desktop program embeds it: this test links no TLS
// implementation. It serves plain ws:// (with the handshake's own hash), refuses settings and
// options that ask for TLS with a clear error instead of serving plain text, and no TLS library
// is loaded into the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "free_port.h"
#include "server_bare_socket.h"
#include "trelline/server/CommandLine.h"
#include "trelline/server/Server.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
namespace server = trelline::server;

// The log lines a server writes, kept for the test to read.
struct LogLines {
    std::mutex mutex;
    std::string text;
    server::LogSink sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            text += line + "\n";
        };
    }
    std::string all() {
        std::lock_guard lock(mutex);
        return text;
    }
};

// A loopback port nothing listens on right now.
struct TlsSettings {
    const char* name;
    const char* certificate;
    const char* key;
    const char* message;  // what the error says
};

void PrintTo(const TlsSettings& t, std::ostream* out) {
    *out << t.name;
}

class TlsAskedOfAServerWithout : public testing::TestWithParam<TlsSettings> {};

TEST_P(TlsAskedOfAServerWithout, StopsStartWithTheReasonAndListensNowhere) {
    LogLines log;
    server::Settings settings;
    settings.port = server_test::freeLoopbackPort();
    settings.tlsCertFile = GetParam().certificate;
    settings.tlsKeyFile = GetParam().key;
    settings.log = log.sink();
    server::Server s(settings);
    try {
        s.start();
        ADD_FAILURE() << "started, asked for TLS it does not have";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
    EXPECT_FALSE(s.isRunning());
    server_test::BareSocket probe(settings.port, "127.0.0.1");
    EXPECT_FALSE(probe.connected()) << "it must not listen at all";
    EXPECT_THAT(log.all(), Not(HasSubstr("listening")));
}

// Whether or not the files exist: the server never gets as far as reading them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TlsAskedOfAServerWithout,
    testing::Values(
        TlsSettings{"filesThatExist", "/etc/hostname", "/etc/hostname",
                    "cannot serve wss:// with /etc/hostname: this server was built without TLS"},
        TlsSettings{"filesThatDoNot", "/nonexistent/cert.pem", "/nonexistent/key.pem",
                    "cannot serve wss:// with /nonexistent/cert.pem: this server was built "
                    "without TLS"},
        TlsSettings{"certificateOnly", "/nonexistent/cert.pem", "",
                    "TLS needs both a certificate file and a key file"},
        TlsSettings{"keyOnly", "", "/nonexistent/key.pem",
                    "TLS needs both a certificate file and a key file"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WithoutTls, TheCommandLineRefusesTheTlsOptions) {
    const char* argv[] = {"trelline-server", "--port",       "0", "--tls-cert", "/etc/hostname",
                          "--tls-key",       "/etc/hostname"};
    const auto parsed = server::parseCommandLine(7, argv, nullptr);
    const auto* error = std::get_if<server::CommandLineError>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, "--tls-cert: this server was built without TLS");

    const char* plain[] = {"trelline-server", "--port", "0"};
    EXPECT_TRUE(
        std::holds_alternative<server::Settings>(server::parseCommandLine(3, plain, nullptr)));
}

TEST(WithoutTls, ServesPlainWebSocketWithTheStandardAcceptKey) {
    LogLines log;
    server::Settings settings;
    settings.port = 0;
    settings.log = log.sink();
    server::Server s(settings);
    const auto port = s.start();
    EXPECT_THAT(log.all(), HasSubstr("listening on 127.0.0.1:" + std::to_string(port)));
    EXPECT_THAT(log.all(), Not(HasSubstr("TLS")));
    server_test::BareSocket client(port, "127.0.0.1");
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(server_test::upgradeRequest()));
    const std::string answer = client.receiveUntil("\r\n\r\n", 10s);
    EXPECT_THAT(answer, testing::StartsWith("HTTP/1.1 101 Switching Protocols\r\n"));
    EXPECT_THAT(answer, HasSubstr("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
}

TEST(WithoutTls, NoTlsLibraryIsLoaded) {
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.is_open());
    std::string line;
    std::vector<std::string> tlsLibraries;
    while (std::getline(maps, line))
        if (line.find("libssl") != std::string::npos || line.find("libcrypto") != std::string::npos)
            tlsLibraries.push_back(line);
    EXPECT_THAT(tlsLibraries, testing::IsEmpty());
}

}  // namespace

// Server addresses with and without TLS, in-process: wss:// and ws:// URLs read and written back,
// which hosts are this machine's loopback, and which connections need the user's permission.
#include <gtest/gtest.h>

#include <string>

#include "trelline/photon/ServerUrl.h"

namespace {

using trelline::photon::formatServerUrl;
using trelline::photon::isLoopbackHost;
using trelline::photon::needsInsecurePermission;
using trelline::photon::parseServerUrl;

// One row of the URL table. Where valid is false the test stops after checking that the text is
// refused, so the remaining fields of such a row are fillers that nothing compares.
struct UrlCase {
    const char* text;
    bool valid;
    bool secure;
    const char* host;
    int port;
    const char* path;
    const char* written;  // formatServerUrl of the parts
};

class SecureUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(SecureUrls, ParseAndWriteBack) {
    const UrlCase& u = GetParam();
    const auto parsed = parseServerUrl(u.text);
    // A wrong verdict ends the test here, because the checks below read through the optional; a
    // row that is rightly refused leaves at the return.
    ASSERT_EQ(parsed.has_value(), u.valid) << u.text;
    if (!parsed) return;
    EXPECT_EQ(parsed->secure, u.secure);
    EXPECT_EQ(parsed->host, u.host);
    EXPECT_EQ(parsed->port, u.port);
    EXPECT_EQ(parsed->path, u.path);
    EXPECT_EQ(formatServerUrl(*parsed), u.written);
    EXPECT_EQ(parseServerUrl(u.written)->secure, u.secure) << "writing back keeps the scheme";
}

// Without a port, wss gets 443 and ws gets 80; without a path, both get "/". The refused rows
// cover an empty host with and without a port, port 0, a single slash, and schemes that are not
// exactly ws or wss, upper case included.
INSTANTIATE_TEST_SUITE_P(
    Texts, SecureUrls,
    testing::Values(
        UrlCase{"wss://rooms.example", true, true, "rooms.example", 443, "/",
                "wss://rooms.example:443/"},
        UrlCase{"wss://rooms.example:9443/lobby", true, true, "rooms.example", 9443, "/lobby",
                "wss://rooms.example:9443/lobby"},
        UrlCase{"wss://[::1]:9443", true, true, "::1", 9443, "/", "wss://[::1]:9443/"},
        UrlCase{"wss://127.0.0.1:1", true, true, "127.0.0.1", 1, "/", "wss://127.0.0.1:1/"},
        UrlCase{"ws://rooms.example", true, false, "rooms.example", 80, "/",
                "ws://rooms.example:80/"},
        UrlCase{"ws://[::1]:9090/a", true, false, "::1", 9090, "/a", "ws://[::1]:9090/a"},
        UrlCase{"wss://", false, false, "", 0, "", ""},
        UrlCase{"wss://:443", false, false, "", 0, "", ""},
        UrlCase{"wss://a:0", false, false, "", 0, "", ""},
        UrlCase{"wss:/a", false, false, "", 0, "", ""},
        UrlCase{"WSS://a", false, false, "", 0, "", ""},
        UrlCase{"https://a", false, false, "", 0, "", ""},
        UrlCase{"wsss://a", false, false, "", 0, "", ""}));

struct HostCase {
    const char* host;
    bool loopback;
};

class LoopbackHosts : public testing::TestWithParam<HostCase> {};

TEST_P(LoopbackHosts, OnlyThisMachinesOwnNamesAndAddresses) {
    EXPECT_EQ(isLoopbackHost(GetParam().host), GetParam().loopback) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoopbackHosts,
    testing::Values(HostCase{"127.0.0.1", true}, HostCase{"127.255.255.254", true},
                    HostCase{"127.0.0.2", true}, HostCase{"localhost", true},
                    HostCase{"LocalHost", true}, HostCase{"::1", true},
                    HostCase{"0:0:0:0:0:0:0:1", true}, HostCase{"128.0.0.1", false},
                    HostCase{"126.255.255.255", false}, HostCase{"0.0.0.0", false},
                    HostCase{"::", false}, HostCase{"::ffff:127.0.0.1", false},
                    HostCase{"192.0.2.1", false}, HostCase{"127.0.0.1.rooms.example", false},
                    HostCase{"localhost.rooms.example", false}, HostCase{"rooms.example", false},
                    HostCase{"localhos", false}, HostCase{"", false}));

struct PermissionCase {
    const char* url;
    bool needsPermission;
};

class InsecurePermission : public testing::TestWithParam<PermissionCase> {};

TEST_P(InsecurePermission, OnlyPlainWebSocketToAnotherHostNeedsIt) {
    const auto parsed = parseServerUrl(GetParam().url);
    // The permission check takes the parsed parts, so a row whose URL does not parse must stop
    // here.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(needsInsecurePermission(*parsed), GetParam().needsPermission) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Urls, InsecurePermission,
                         testing::Values(PermissionCase{"ws://192.0.2.1:9090", true},
                                         PermissionCase{"ws://rooms.example", true},
                                         PermissionCase{"ws://[2001:db8::1]:9090", true},
                                         PermissionCase{"ws://127.0.0.1:9090", false},
                                         PermissionCase{"ws://localhost:9090", false},
                                         PermissionCase{"ws://[::1]:9090", false},
                                         PermissionCase{"wss://192.0.2.1:9090", false},
                                         PermissionCase{"wss://rooms.example", false},
                                         PermissionCase{"wss://127.0.0.1:9090", false}));

// The setting belongs to the whole process, not to an object. The first check therefore relies on
// no earlier test having left it on, and the test ends with it off again for those that follow.
TEST(InsecureSetting, IsOffUntilSetAndCanBeTakenBack) {
    EXPECT_FALSE(trelline::photon::insecureConnectionsAllowed());
    trelline::photon::setInsecureConnectionsAllowed(true);
    EXPECT_TRUE(trelline::photon::insecureConnectionsAllowed());
    trelline::photon::setInsecureConnectionsAllowed(false);
    EXPECT_FALSE(trelline::photon::insecureConnectionsAllowed());
}

}  // namespace

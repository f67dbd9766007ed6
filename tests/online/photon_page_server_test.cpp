// The room server a browser page uses: named by the page's address, else the page's own host, and
// when plain ws:// may leave this machine.
#include <gtest/gtest.h>

#include <string>

#include "trelline/photon/PageServer.h"

namespace {

// One page address and the setting expected from it. The name becomes the last part of the test's
// name, so it must be unique in the list and hold only letters, digits and underscores.
struct PageCase {
    const char* name;
    std::string pageUrl;
    // Compared as exact text, so the final slash matters: an address built from the page's host
    // ends in "/", while a named server keeps its own spelling once percent escapes are decoded.
    std::string url;
    bool allowInsecure;
    bool problem;  // a server parameter was given but not used
};

class ServerForPage : public testing::TestWithParam<PageCase> {};

TEST_P(ServerForPage, UrlAndPermission) {
    const trelline::photon::PageServerSetting setting =
        trelline::photon::serverForPage(GetParam().pageUrl);
    EXPECT_EQ(setting.url, GetParam().url);
    EXPECT_EQ(setting.allowInsecure, GetParam().allowInsecure);
    EXPECT_EQ(!setting.problem.empty(), GetParam().problem) << setting.problem;
    if (GetParam().problem) {
        EXPECT_NE(setting.problem.find("using " + setting.url), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ServerForPage,
    testing::Values(
        PageCase{"OwnHostOverHttp", "http://192.168.1.20:8080/trelline.html",
                 "ws://192.168.1.20:9090/", true, false},
        PageCase{"OwnHostOverHttps", "https://games.example/trelline.html",
                 "wss://games.example:9090/", false, false},
        PageCase{"SchemeInCapitals", "HTTPS://games.example/", "wss://games.example:9090/", false,
                 false},
        PageCase{"OwnIpv6Host", "http://[fd00::5]:8080/", "ws://[fd00::5]:9090/", true, false},
        PageCase{"LoopbackPage", "http://127.0.0.1:8080/trelline.html?lang=es",
                 "ws://127.0.0.1:9090/", true, false},
        PageCase{"FilePage", "file:///home/me/trelline.html", "ws://127.0.0.1:9090", false, false},
        PageCase{"NoAddressAtAll", "", "ws://127.0.0.1:9090", false, false},
        PageCase{"NamedServer", "http://127.0.0.1:8080/?server=ws://127.0.0.1:4000",
                 "ws://127.0.0.1:4000", true, false},
        PageCase{
            "NamedServerPercentEncoded",
            "http://10.0.0.2:8080/trelline.html?lang=en&server=ws%3A%2F%2F10.0.0.2%3A4000%2Frooms",
            "ws://10.0.0.2:4000/rooms", true, false},
        PageCase{"NamedSecureServer", "https://games.example/?server=wss://rooms.example",
                 "wss://rooms.example", false, false},
        PageCase{"PlainServerElsewhereNeedsThePagesWord",
                 "http://10.0.0.2:8080/?server=ws://10.0.0.9:9090", "ws://10.0.0.9:9090", false,
                 false},
        PageCase{"InsecureParameter", "http://10.0.0.2:8080/?server=ws://10.0.0.9:9090&insecure=1",
                 "ws://10.0.0.9:9090", true, false},
        PageCase{"PlainServerFromASecurePage",
                 "https://games.example/?server=ws://games.example:9090", "ws://games.example:9090",
                 false, false},
        PageCase{"FragmentIsNotAParameter", "http://10.0.0.2/#server=ws://10.0.0.9:1",
                 "ws://10.0.0.2:9090/", true, false},
        PageCase{"NotAServerUrl", "http://10.0.0.2:8080/?server=http://10.0.0.9",
                 "ws://10.0.0.2:9090/", true, true},
        PageCase{"EmptyServer", "http://10.0.0.2:8080/?server=", "ws://10.0.0.2:9090/", true, true},
        PageCase{"BrokenEscape", "http://10.0.0.2:8080/?server=ws%3", "ws://10.0.0.2:9090/", true,
                 true},
        PageCase{"BadPort", "http://10.0.0.2:8080/?server=ws://10.0.0.9:99999",
                 "ws://10.0.0.2:9090/", true, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

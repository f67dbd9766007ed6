#pragma once

#include <string>

// The room server of the game in a browser. A page has no command line: the server comes from the
// page's own address, as its parameter `server` (trelline.html?server=ws://HOST:9090), else the
// host that served the page, on the room server's default port, over wss:// when the page came
// over https: and ws:// otherwise.
namespace trelline::photon {

struct PageServerSetting {
    std::string url;  // the room server to use
    // Plain ws:// may go to a host that is not loopback: the page's own host when the page itself
    // came over plain http: (the greeting then crosses no network the page did not), or any host
    // when the page's address says insecure=1 (as trelline --insecure does).
    bool allowInsecure = false;
    // A `server` parameter that was not used and why, for one log line; empty when all is well.
    std::string problem;
};

// The setting for a page at `pageUrl` (the page's location.href). Parameters are percent-decoded
// ("?server=ws%3A%2F%2Fhost%3A9090" works too). A page without a host (a file:// page) uses
// ws://127.0.0.1:9090, as the desktop program does.
[[nodiscard]] PageServerSetting serverForPage(const std::string& pageUrl);

// In the browser build only: reads the page's address, then applies serverForPage with
// setServerUrl and setInsecureConnectionsAllowed. Call once before the game first connects; log
// `problem` when it is not empty.
PageServerSetting useServerOfPage();

}  // namespace trelline::photon

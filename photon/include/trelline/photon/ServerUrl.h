#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where Client::M_NAMESERVER points. This is a setting of our room-client layer, not part of the
// client interface the game uses: a host program sets it from its command line before the game
// connects, and tests point it at a server they started.
namespace trelline::photon {

inline constexpr std::uint16_t kDefaultServerPort = 9090;
inline constexpr const char* kServerUrlEnvironmentVariable = "TRELLINE_SERVER_URL";

// Sets the process-wide room-server URL; an empty text removes the setting. Thread-safe.
void setServerUrl(const std::string& url);

// The URL in force: the one set with setServerUrl, else $TRELLINE_SERVER_URL, else
// "ws://127.0.0.1:9090".
[[nodiscard]] std::string serverUrl();

// Runs at the start of every connection attempt to the configured room server (a connect to
// Client::M_NAMESERVER), with serverUrl(), on the thread that connects; the attempt goes on when it
// returns. A host uses it to make sure a server is there, so it should return quickly. It must not
// call the client. Empty: nothing runs.
using BeforeConnectHook = std::function<void(const std::string& url)>;
// Replaces the hook (empty removes it). Thread-safe; a call already running finishes first.
void setBeforeConnectHook(BeforeConnectHook hook);
// Runs the hook in force, if any, with `url`. The client calls this; hosts and tests need not.
void runBeforeConnectHook(const std::string& url);

// The parts of a "ws://host[:port][/path]" or "wss://host[:port][/path]" URL (port 80 for ws://
// and 443 for wss:// when absent, path "/" when absent). An IPv6 host is written in brackets in
// the URL and kept without them here.
struct ParsedServerUrl {
    bool secure = false;  // wss://: TLS, with the server's certificate and name checked
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
};
// The parts, or nothing for text that is not such a URL (other schemes, bad port, empty host).
[[nodiscard]] std::optional<ParsedServerUrl> parseServerUrl(const std::string& url);
// The URL again, always with its port: "wss://rooms.example:443/", "ws://[::1]:9090/".
[[nodiscard]] std::string formatServerUrl(const ParsedServerUrl& url);

// Whether `host` names this machine's loopback: "localhost" (in any case), an IPv4 address in
// 127.0.0.0/8, or the IPv6 address ::1. Only the text is looked at, nothing is resolved.
[[nodiscard]] bool isLoopbackHost(const std::string& host);

// Plain ws:// goes only to this machine's loopback unless the user allows more: the greeting
// carries the application id, which must not cross a network in the clear. A connection attempt
// to any other host over ws:// ends in a connect error saying so. Process-wide, off until set;
// thread-safe.
void setInsecureConnectionsAllowed(bool allowed);
[[nodiscard]] bool insecureConnectionsAllowed();
// Whether a connection to `url` would be refused for the reason above while it is not allowed:
// plain ws:// to a host that is not loopback.
[[nodiscard]] bool needsInsecurePermission(const ParsedServerUrl& url);

}  // namespace trelline::photon

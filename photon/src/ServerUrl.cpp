/*
 * Keeps the process-wide server URL, the hook run before connecting and the permission for
 * unencrypted links, and converts server URLs between text and parts. The URL comes from the
 * stored value, then the environment, then a loopback default, and is returned unchecked;
 * parseServerUrl is what validates it. Two mutexes and an atomic guard the shared settings.
 * needsInsecurePermission only judges a URL, so the caller has to combine it with
 * insecureConnectionsAllowed.
 */
#include "trelline/photon/ServerUrl.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

namespace trelline::photon {
namespace {
std::mutex g_mutex;
std::string g_url;  // guarded by g_mutex

// Held while the hook runs, so that once a new hook is set the old one is no longer running.
std::mutex g_hookMutex;
BeforeConnectHook g_hook;  // guarded by g_hookMutex

std::atomic<bool> g_insecureAllowed{false};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

void setServerUrl(const std::string& url) {
    std::lock_guard lock(g_mutex);
    g_url = url;
}

std::string serverUrl() {
    {
        std::lock_guard lock(g_mutex);
        // An empty stored URL counts as unset, so storing "" brings back the environment or the
        // default.
        if (!g_url.empty()) return g_url;
    }
    if (const char* env = std::getenv(kServerUrlEnvironmentVariable);
        env != nullptr && *env != '\0')
        return env;
    return "ws://127.0.0.1:" + std::to_string(kDefaultServerPort);
}

void setBeforeConnectHook(BeforeConnectHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void runBeforeConnectHook(const std::string& url) {
    // The mutex is not recursive, so the hook must not set or run the hook itself. Calls from
    // several threads run it one at a time.
    std::lock_guard lock(g_hookMutex);
    if (g_hook) g_hook(url);
}

std::optional<ParsedServerUrl> parseServerUrl(const std::string& url) {
    constexpr std::string_view kPlain = "ws://";
    constexpr std::string_view kSecure = "wss://";
    ParsedServerUrl parsed;
    std::string_view rest(url);
    if (startsWith(rest, kSecure)) {
        parsed.secure = true;
        // Stands unless the URL names a port of its own, which replaces it below.
        parsed.port = 443;
        rest.remove_prefix(kSecure.size());
    } else if (startsWith(rest, kPlain)) {
        rest.remove_prefix(kPlain.size());
    } else {
        return std::nullopt;
    }
    if (rest.empty()) return std::nullopt;
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) parsed.path = std::string(rest.substr(slash));
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {  // [IPv6]:port
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        // Both branches leave authority empty or starting with the port's colon: "[::1]:5055"
        // gives host "::1" and leaves ":5055".
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':') return std::nullopt;
    } else {
        const auto colon = authority.rfind(':');
        host = authority.substr(0, colon);
        authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!authority.empty()) {
        const std::string_view digits = authority.substr(1);
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // from_chars stops at the first character that is no digit, so the end check refuses
        // "80x". A lone colon fails as empty digits, and 70000 fails the range before the cast
        // could cut it short.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            port == 0 || port > 65535)
            return std::nullopt;
        parsed.port = static_cast<std::uint16_t>(port);
    }
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (c == ' ' || c == '@' || c == '?' || c == '#') return std::nullopt;
    parsed.host = std::string(host);
    return parsed;
}

std::string formatServerUrl(const ParsedServerUrl& url) {
    // Brackets keep the address's colons apart from the port's: "::1" with port 5055 becomes
    // "[::1]:5055".
    const bool ipv6 = url.host.find(':') != std::string::npos;
    std::string text = url.secure ? "wss://" : "ws://";
    text += ipv6 ? "[" + url.host + "]" : url.host;
    text += ":" + std::to_string(url.port) + url.path;
    return text;
}

// Names are not resolved: apart from "localhost", only a numeric address can count as loopback.
bool isLoopbackHost(const std::string& host) {
    if (equalsIgnoringCase(host, "localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

void setInsecureConnectionsAllowed(bool allowed) {
    g_insecureAllowed.store(allowed);
}

bool insecureConnectionsAllowed() {
    return g_insecureAllowed.load();
}

bool needsInsecurePermission(const ParsedServerUrl& url) {
    return !url.secure && !isLoopbackHost(url.host);
}

}  // namespace trelline::photon

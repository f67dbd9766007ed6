#include "trelline/photon/ServerUrl.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace trelline::photon {
namespace {
std::mutex g_mutex;
std::string g_url;  // guarded by g_mutex

// Held while the hook runs, so that once a new hook is set the old one is no longer running.
std::mutex g_hookMutex;
BeforeConnectHook g_hook;  // guarded by g_hookMutex
}  // namespace

void setServerUrl(const std::string& url) {
    std::lock_guard lock(g_mutex);
    g_url = url;
}

std::string serverUrl() {
    {
        std::lock_guard lock(g_mutex);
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
    std::lock_guard lock(g_hookMutex);
    if (g_hook) g_hook(url);
}

std::optional<ParsedServerUrl> parseServerUrl(const std::string& url) {
    constexpr std::string_view kScheme = "ws://";
    if (url.size() <= kScheme.size() || url.compare(0, kScheme.size(), kScheme) != 0)
        return std::nullopt;
    std::string_view rest(url);
    rest.remove_prefix(kScheme.size());
    ParsedServerUrl parsed;
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) parsed.path = std::string(rest.substr(slash));
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {  // [IPv6]:port
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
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

}  // namespace trelline::photon

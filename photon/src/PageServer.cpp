// The room server named by a page's address (PageServer.h).
#include "trelline/photon/PageServer.h"

#include <optional>
#include <string_view>

#include "trelline/photon/ServerUrl.h"

namespace trelline::photon {
namespace {

// Gives 0 to 15 for a hex digit in either case, and -1 otherwise, which percentDecoded takes as a
// broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value as a form encodes it: "%XX" a byte, "+" a space. Nothing for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // The sign and two digits must all be there: "%4" at the end is refused before the
            // reads below could pass the end of the text.
            if (text.size() - i < 3) return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, a slash. The index then skips the two digits, and the
            // loop's own step skips the sign.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The query is a view into the text given to splitPageUrl, which must outlive this struct; scheme
// and host are copies.
struct PageAddress {
    std::string scheme;  // "http", "https", "file", ... in lower case
    std::string host;    // without brackets for IPv6; empty for a page with no host
    std::string_view query;
};

PageAddress splitPageUrl(std::string_view url) {
    PageAddress page;
    // The fragment is cut first, so that a question mark inside it is not taken for the start of
    // the query.
    if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
    if (const auto question = url.find('?'); question != std::string_view::npos) {
        page.query = url.substr(question + 1);
        url = url.substr(0, question);
    }
    const auto colon = url.find("://");
    // An address such as "about:blank" leaves scheme and host empty, and serverForPage then uses
    // its loopback default.
    if (colon == std::string_view::npos) return page;
    for (const char c : url.substr(0, colon))
        page.scheme += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find('/'));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:8080" gives "::1".
        // Without a closing bracket the host stays empty.
        const auto close = authority.find(']');
        if (close != std::string_view::npos)
            page.host = std::string(authority.substr(1, close - 1));
    } else {
        page.host = std::string(authority.substr(0, authority.find(':')));
    }
    return page;
}

// The value of query parameter `name` (the first one), decoded; nothing when absent.
std::optional<std::string> parameter(std::string_view query, std::string_view name,
                                     bool& malformed) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The query moves past this pair before the name is tested, so the continue below still
        // makes progress and the loop ends after the last pair.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto equals = pair.find('=');
        // Without an equals sign substr takes the whole pair, so a bare "server" matches and
        // yields an empty value, not an absent one.
        if (pair.substr(0, equals) != name) continue;
        if (equals == std::string_view::npos) return std::string();
        std::optional<std::string> value = percentDecoded(pair.substr(equals + 1));
        if (!value) malformed = true;
        return value;
    }
    return std::nullopt;
}

}  // namespace

PageServerSetting serverForPage(const std::string& pageUrl) {
    const PageAddress page = splitPageUrl(pageUrl);
    PageServerSetting setting;
    const bool plainPage = page.scheme != "https";
    if (page.host.empty()) {
        setting.url = "ws://127.0.0.1:" + std::to_string(kDefaultServerPort);
    } else {
        ParsedServerUrl own;
        own.secure = !plainPage;
        own.host = page.host;
        own.port = kDefaultServerPort;
        setting.url = formatServerUrl(own);
    }
    bool malformed = false;
    const std::optional<std::string> insecure = parameter(page.query, "insecure", malformed);
    const bool insecureAsked = insecure == "1" || insecure == "true" || insecure == "yes";
    // This answer is for the page's own host. The loopback default used for a page without a host
    // needs no permission, so there it is granted only when asked for.
    setting.allowInsecure = insecureAsked || (plainPage && !page.host.empty());

    const std::optional<std::string> named = parameter(page.query, "server", malformed);
    // The setting is already complete for the default server, so it can be returned as the
    // fallback. An empty "server=" ends up here too, since parseServerUrl refuses empty text.
    if (malformed || (named && !parseServerUrl(*named))) {
        setting.problem =
            "the page's server parameter is not a ws:// or wss://HOST[:PORT][/PATH] "
            "URL; using " +
            setting.url;
        return setting;
    }
    if (!named) return setting;
    setting.url = *named;
    // The same text has parsed above, so chosen holds a value and can be dereferenced.
    const std::optional<ParsedServerUrl> chosen = parseServerUrl(*named);
    // Another host over plain ws:// needs the page's own word for it.
    setting.allowInsecure = insecureAsked || (plainPage && chosen->host == page.host);
    return setting;
}

}  // namespace trelline::photon

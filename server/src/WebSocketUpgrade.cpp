/*
 * Turns the HTTP request at the front of the received bytes into a finished answer text and a
 * verdict. readUpgrade keeps nothing between calls, so it must be given the input from its start
 * each time until the outcome is no longer incomplete. Checks go from size to HTTP syntax to the
 * WebSocket fields, and the first failure decides the response. Bytes past `requestBytes` are left
 * for the frame reader.
 */
#include "WebSocketUpgrade.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "Base64.h"
#include "Sha1.h"

namespace trelline::server::ws {

namespace http = boost::beast::http;

namespace {

// Appended to the client's key before hashing, as RFC 6455 fixes it.
constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Content-Length counts the added newline: "request too large" gives 18. Each line in
// `extraHeaders` must bring its own "\r\n", because the blank line ending the header follows
// directly.
std::string httpError(int status, std::string_view reason, std::string_view text,
                      std::string_view extraHeaders = {}) {
    std::string body(text);
    body += "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nServer: trelline-server\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extraHeaders) +
           "\r\n" + body;
}

Upgrade refused(std::size_t requestBytes, std::string problem, std::string response) {
    Upgrade u;
    u.outcome = Upgrade::Outcome::refused;
    u.requestBytes = requestBytes;
    u.problem = std::move(problem);
    u.response = std::move(response);
    return u;
}

Upgrade badRequest(std::size_t requestBytes, std::string problem) {
    // Built before `problem` is moved away, since the same text serves both the client and the
    // log.
    std::string response = httpError(400, "Bad Request", problem);
    return refused(requestBytes, std::move(problem), std::move(response));
}

}  // namespace

std::string tlsExpectedAnswer() {
    return httpError(400, "Bad Request", "this server speaks TLS: connect with wss://");
}

bool isValidKey(std::string_view key) {
    // 24 characters ending in "==" decode to 16 bytes, so the decoded size needs no check of its
    // own.
    return key.size() == 24 && key.substr(22) == "==" && base64Decode(key).has_value();
}

std::string acceptKeyFor(std::string_view key) {
    // The key's text is hashed as received, not the bytes it decodes to.
    std::string input(key);
    input += kHandshakeGuid;
    return base64Encode(sha1(input));
}

Upgrade readUpgrade(std::string_view received) {
    const auto end = received.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // 8191 bytes without a blank line still wait for more; at 8192 no header within the limit
        // can follow.
        if (received.size() < kMaxRequestBytes) return {};
        return refused(received.size(), "request header larger than 8192 bytes",
                       httpError(431, "Request Header Fields Too Large", "request too large"));
    }
    const std::size_t requestBytes = end + 4;
    // A complete header can still be too long when its end arrives in the same read that passes
    // the limit.
    if (requestBytes > kMaxRequestBytes)
        return refused(requestBytes, "request header larger than 8192 bytes",
                       httpError(431, "Request Header Fields Too Large", "request too large"));

    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kMaxRequestBytes));
    boost::system::error_code ec;
    parser.put(boost::asio::buffer(received.data(), requestBytes), ec);
    // Only the header is handed to the parser, so a request announcing a body, say Content-Length:
    // 5, may parse without error yet stay unfinished.
    if (!ec && !parser.is_done()) ec = http::error::unexpected_body;
    if (ec) return badRequest(requestBytes, "bad HTTP request (" + ec.message() + ")");
    const auto& request = parser.get();

    // GET, HTTP/1.1, "Connection: upgrade" and "Upgrade: websocket".
    if (!boost::beast::websocket::is_upgrade(request)) {
        Upgrade u = refused(requestBytes, "not a WebSocket upgrade request",
                            httpError(426, "Upgrade Required",
                                      "trelline-server speaks WebSocket only (ws:// or wss://)",
                                      "Upgrade: websocket\r\n"));
        u.notAnUpgrade = true;
        return u;
    }
    if (request.count(http::field::host) == 0) return badRequest(requestBytes, "no Host field");
    // A view into the parser's request, so it must not outlive `parser`; a missing field reads as
    // empty.
    const boost::beast::string_view key = request[http::field::sec_websocket_key];
    if (key.empty()) return badRequest(requestBytes, "no Sec-WebSocket-Key field");
    if (!isValidKey({key.data(), key.size()}))
        return badRequest(requestBytes, "bad Sec-WebSocket-Key field");
    if (request[http::field::sec_websocket_version] != "13")
        return refused(requestBytes, "Sec-WebSocket-Version is not 13",
                       httpError(426, "Upgrade Required", "WebSocket version 13 only",
                                 "Sec-WebSocket-Version: 13\r\n"));

    Upgrade u;
    u.outcome = Upgrade::Outcome::accepted;
    u.requestBytes = requestBytes;
    // Copied, because the parsed request ends with this function.
    u.host = std::string(request[http::field::host]);
    u.response =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        acceptKeyFor({key.data(), key.size()}) + "\r\nServer: trelline-server\r\n\r\n";
    return u;
}

}  // namespace trelline::server::ws

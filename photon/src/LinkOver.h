#pragma once

// The WebSocket link itself, over any stream layer: plain TCP here, TLS in the TLS module
// (photon/tls/TlsLinks.cpp), which includes this header too. Nothing of OpenSSL is named here;
// what TLS adds (binding the session to the host, its handshake, its failure texts) comes from
// the layer type.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Link.h"
#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "trelline/photon/ServerUrl.h"

namespace ExitGames::LoadBalancing::detail {

namespace link_limits {
using namespace std::chrono_literals;
inline constexpr auto kOpenTimeout = 10s;
inline constexpr auto kCloseTimeout = 3s;
inline constexpr auto kIdleTimeout = 30s;
inline constexpr std::size_t kMaxIncomingMessage = 64 * 1024;
// Unreliable traffic gives way once this much waits to be written; nothing is queued past the cap.
inline constexpr std::size_t kDroppableBacklog = 64 * 1024;
inline constexpr std::size_t kMaxBacklog = 1024 * 1024;
}  // namespace link_limits

// The layer of a ws:// link: the WebSocket right on the TCP stream.
struct PlainLayer {
    static constexpr bool kSecure = false;
    using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;
};

// A link over Layer::WebSocket. A layer with kSecure also provides, for its next layer `s`:
//   static bool bindToHost(decltype(s)&, const std::string& host);  // false: name refused
//   static void handshake(decltype(s)&, Handler&& done);            // done(error_code)
//   static std::string failure(decltype(s)&, const error_code&, const std::string& host);
// Handlers keep the link alive through shared_from_this; once dead, whatever still completes is
// ignored, so a dropped link never reports.
template <class Layer>
class LinkOver final : public Link, public std::enable_shared_from_this<LinkOver<Layer>> {
  public:
    using WebSocket = typename Layer::WebSocket;

    // `where` is the URL as reports name it; `streamArguments` go to the WebSocket stream after
    // the I/O context (the TLS context for a TLS stream).
    template <class... StreamArguments>
    LinkOver(boost::asio::io_context& ioc, std::deque<TransportEvent>& sink,
             trelline::photon::ParsedServerUrl target, std::string where,
             StreamArguments&... streamArguments)
        : events_(sink),
          url_(std::move(target)),
          where_(std::move(where)),
          resolver_(ioc),
          ws_(ioc, streamArguments...),
          openTimer_(ioc) {}

    void start() override {
        openTimer_.expires_after(link_limits::kOpenTimeout);
        openTimer_.async_wait([self = self()](error_code ec) {
            if (!ec && !self->dead_ && !self->isOpen_)
                self->fail(StatusCode::EXCEPTION_ON_CONNECT, "timed out");
        });
        resolver_.async_resolve(
            url_.host, std::to_string(url_.port),
            [self = self()](error_code ec, const tcp::resolver::results_type& results) {
                self->onResolved(ec, results);
            });
    }

    bool enqueue(std::vector<std::uint8_t> frame, bool droppable) override {
        if (dead_ || closing_) return false;
        if (outboxBytes_ + frame.size() > link_limits::kMaxBacklog) return false;
        if (droppable && outboxBytes_ > link_limits::kDroppableBacklog) return false;
        outboxBytes_ += frame.size();
        outbox_.push_back(std::move(frame));
        if (isOpen_) writeNext();
        return true;
    }

    void beginClose() override {
        if (dead_ || closing_) return;
        closing_ = true;
        if (!isOpen_) {  // nothing to hand-shake with yet
            markDead();
            events_.push_back(TransportEvent{TransportEvent::Kind::closed, {}, 0, false, {}});
            return;
        }
        if (!writing_) startClose();
    }

    void markDead() override {
        dead_ = true;
        openTimer_.cancel();
        resolver_.cancel();
        error_code ignored;
        boost::beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    [[nodiscard]] bool isDead() const override { return dead_; }

  private:
    using error_code = boost::beast::error_code;
    using tcp = boost::asio::ip::tcp;

    std::shared_ptr<LinkOver> self() { return this->shared_from_this(); }

    // The Host header: the authority as the URL gives it, an IPv6 address in brackets.
    [[nodiscard]] std::string hostHeader() const {
        const bool ipv6 = url_.host.find(':') != std::string::npos;
        return (ipv6 ? "[" + url_.host + "]" : url_.host) + ":" + std::to_string(url_.port);
    }

    void onResolved(error_code ec, const tcp::resolver::results_type& results) {
        if (dead_) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        "name resolution failed: " + ec.message());
        boost::beast::get_lowest_layer(ws_).async_connect(
            results, [self = self()](error_code e, const tcp::endpoint&) { self->onConnected(e); });
    }

    void onConnected(error_code ec) {
        if (dead_) return;
        if (ec) return fail(StatusCode::EXCEPTION_ON_CONNECT, ec.message());
        boost::beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (Layer::kSecure) {
            if (!Layer::bindToHost(ws_.next_layer(), url_.host))
                return fail(StatusCode::EXCEPTION_ON_CONNECT,
                            "cannot check the certificate against the host name " + url_.host);
            Layer::handshake(ws_.next_layer(),
                             [self = self()](error_code e) { self->onSecured(e); });
        } else {
            startWebSocketHandshake();
        }
    }

    // Only made for secure layers (a member of a template is made only where it is used).
    void onSecured(error_code ec) {
        if (dead_) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        Layer::failure(ws_.next_layer(), ec, url_.host));
        startWebSocketHandshake();
    }

    void startWebSocketHandshake() {
        namespace websocket = boost::beast::websocket;
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = link_limits::kCloseTimeout;
        timeouts.idle_timeout = link_limits::kIdleTimeout;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(boost::beast::http::field::user_agent, "trelline-photon");
        }));
        ws_.read_message_max(link_limits::kMaxIncomingMessage);
        ws_.binary(true);
        ws_.async_handshake(hostHeader(), url_.path,
                            [self = self()](error_code e) { self->onHandshake(e); });
    }

    void onHandshake(error_code ec) {
        if (dead_) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        "WebSocket handshake failed: " + ec.message());
        isOpen_ = true;
        openTimer_.cancel();
        events_.push_back(TransportEvent{TransportEvent::Kind::opened, {}, 0, false, {}});
        read();
        writeNext();
    }

    void read() {
        ws_.async_read(readBuffer_,
                       [self = self()](error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (dead_) return;
        if (ec) return onBroken(ec);
        if (!ws_.got_binary()) {
            fail(StatusCode::PROTOCOL_ERROR, "server sent a text frame");
            return;
        }
        const auto data = readBuffer_.cdata();
        const auto* bytes = static_cast<const std::uint8_t*>(data.data());
        TransportEvent event{
            TransportEvent::Kind::received, {bytes, bytes + data.size()}, 0, false, {}};
        readBuffer_.consume(readBuffer_.size());
        events_.push_back(std::move(event));
        read();
    }

    void writeNext() {
        if (writing_ || outbox_.empty() || closing_ || dead_) return;
        writing_ = true;
        ws_.async_write(boost::asio::buffer(outbox_.front()),
                        [self = self()](error_code ec, std::size_t) { self->onWritten(ec); });
    }

    void onWritten(error_code ec) {
        writing_ = false;
        if (dead_) return;
        outboxBytes_ -= outbox_.front().size();
        outbox_.pop_front();
        if (ec) return onBroken(ec);
        if (closing_) return startClose();
        writeNext();
    }

    void startClose() {
        ws_.async_close(boost::beast::websocket::close_code::normal, [self = self()](error_code) {
            if (self->dead_) return;
            self->markDead();
            self->events_.push_back(TransportEvent{TransportEvent::Kind::closed, {}, 0, false, {}});
        });
    }

    void onBroken(error_code ec) {
        if (closing_) return;  // the close handler reports
        if (ec == boost::beast::websocket::error::closed) {
            const auto& why = ws_.reason();
            std::string text = "server closed the connection";
            if (!why.reason.empty()) text += ": " + std::string(why.reason.c_str());
            return fail(StatusCode::DISCONNECT_BY_SERVER, text);
        }
        if (ec == boost::beast::error::timeout)
            return fail(StatusCode::TIMEOUT_DISCONNECT, "server stopped answering");
        fail(StatusCode::EXCEPTION, ec.message());
    }

    void fail(int statusCode, const std::string& reason) {
        const bool duringOpen = !isOpen_;
        markDead();
        std::string text = duringOpen ? "cannot connect to " + where_ + ": " + reason : reason;
        events_.push_back(TransportEvent{
            TransportEvent::Kind::failed, {}, statusCode, duringOpen, std::move(text)});
    }

    std::deque<TransportEvent>& events_;
    trelline::photon::ParsedServerUrl url_;
    std::string where_;
    tcp::resolver resolver_;
    WebSocket ws_;
    boost::asio::steady_timer openTimer_;
    boost::beast::flat_buffer readBuffer_;
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::size_t outboxBytes_ = 0;
    bool writing_ = false;
    bool isOpen_ = false;
    bool closing_ = false;
    bool dead_ = false;
};

}  // namespace ExitGames::LoadBalancing::detail

#include "Connection.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>
#include <type_traits>

#include "LoadBalancing-cpp/inc/ErrorCode.h"

namespace ExitGames::LoadBalancing::detail {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kOpenTimeout = 10s;
constexpr auto kCloseTimeout = 3s;
constexpr auto kIdleTimeout = 30s;
constexpr std::size_t kMaxIncomingMessage = 64 * 1024;
// Unreliable traffic gives way once this much waits to be written; nothing is queued past the cap.
constexpr std::size_t kDroppableBacklog = 64 * 1024;
constexpr std::size_t kMaxBacklog = 1024 * 1024;

using PlainWebSocket = websocket::stream<beast::tcp_stream>;
using TlsWebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

bool isIpAddress(const std::string& host) {
    beast::error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

// What wss:// links trust: the system's certificate store (OpenSSL's default paths, which also
// honour $SSL_CERT_FILE and $SSL_CERT_DIR), TLS 1.2 or newer, the peer always verified.
std::shared_ptr<ssl::context> makeTlsContext() {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    beast::error_code ignored;  // with no store, every certificate fails to verify, as it should
    context->set_default_verify_paths(ignored);
    context->set_verify_mode(ssl::verify_peer);
    return context;
}

// Binds the TLS session to the host the URL names: SNI for a host name (an address is never
// sent as SNI), and the certificate must name that host name or IP address. False when OpenSSL
// refuses the name.
bool bindToHost(SSL* session, const std::string& host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(session);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isIpAddress(host)) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    // SSL_set_tlsext_host_name, spelled out: the macro casts in the C way.
    return SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(host.c_str())) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

// Why a TLS handshake failed, in words: the certificate check's verdict when that was the cause.
std::string tlsFailure(SSL* session, const beast::error_code& ec, const std::string& host) {
    const long verdict = SSL_get_verify_result(session);
    if (verdict == X509_V_OK) return "TLS handshake failed: " + ec.message();
    std::string text = std::string("TLS handshake failed: certificate verify failed: ") +
                       X509_verify_cert_error_string(verdict);
    if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH)
        text += " (the certificate is not for " + host + ")";
    return text;
}

}  // namespace

// One attempt at a link, over plain TCP or TLS. Handlers keep it alive through shared_from_this;
// once dead, whatever still completes is ignored, so a dropped link never reports.
struct Link : std::enable_shared_from_this<Link> {
    virtual ~Link() = default;
    virtual void start() = 0;
    virtual bool enqueue(std::vector<std::uint8_t> frame, bool droppable) = 0;
    virtual void beginClose() = 0;
    virtual void markDead() = 0;
    bool dead = false;
};

namespace {

template <class WebSocket>
struct LinkOver final : Link {
    static constexpr bool kTls = std::is_same_v<WebSocket, TlsWebSocket>;

    template <class... StreamArguments>
    LinkOver(net::io_context& ioc, std::deque<TransportEvent>& sink,
             trelline::photon::ParsedServerUrl target, StreamArguments&... streamArguments)
        : events(sink),
          url(std::move(target)),
          resolver(ioc),
          ws(ioc, streamArguments...),
          openTimer(ioc) {}

    std::deque<TransportEvent>& events;
    trelline::photon::ParsedServerUrl url;
    tcp::resolver resolver;
    WebSocket ws;
    net::steady_timer openTimer;
    beast::flat_buffer readBuffer;
    std::deque<std::vector<std::uint8_t>> outbox;
    std::size_t outboxBytes = 0;
    bool writing = false;
    bool isOpen = false;
    bool closing = false;

    std::shared_ptr<LinkOver> self() {
        return std::static_pointer_cast<LinkOver>(shared_from_this());
    }

    [[nodiscard]] std::string where() const { return trelline::photon::formatServerUrl(url); }

    // The Host header: the authority as the URL gives it, an IPv6 address in brackets.
    [[nodiscard]] std::string hostHeader() const {
        const bool ipv6 = url.host.find(':') != std::string::npos;
        return (ipv6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
    }

    void start() override {
        openTimer.expires_after(kOpenTimeout);
        openTimer.async_wait([self = self()](beast::error_code ec) {
            if (!ec && !self->dead && !self->isOpen)
                self->fail(StatusCode::EXCEPTION_ON_CONNECT, "timed out");
        });
        resolver.async_resolve(
            url.host, std::to_string(url.port),
            [self = self()](beast::error_code ec, tcp::resolver::results_type results) {
                self->onResolved(ec, std::move(results));
            });
    }

    void onResolved(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (dead) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        "name resolution failed: " + ec.message());
        beast::get_lowest_layer(ws).async_connect(
            results,
            [self = self()](beast::error_code e, const tcp::endpoint&) { self->onConnected(e); });
    }

    void onConnected(beast::error_code ec) {
        if (dead) return;
        if (ec) return fail(StatusCode::EXCEPTION_ON_CONNECT, ec.message());
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (kTls) {
            if (!bindToHost(ws.next_layer().native_handle(), url.host))
                return fail(StatusCode::EXCEPTION_ON_CONNECT,
                            "cannot check the certificate against the host name " + url.host);
            ws.next_layer().async_handshake(
                ssl::stream_base::client,
                [self = self()](beast::error_code e) { self->onTlsHandshake(e); });
        } else {
            startWebSocketHandshake();
        }
    }

    // Only made for TLS links (a member of a template is made only where it is used).
    void onTlsHandshake(beast::error_code ec) {
        if (dead) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        tlsFailure(ws.next_layer().native_handle(), ec, url.host));
        startWebSocketHandshake();
    }

    void startWebSocketHandshake() {
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = kCloseTimeout;
        timeouts.idle_timeout = kIdleTimeout;
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::user_agent, "trelline-photon");
        }));
        ws.read_message_max(kMaxIncomingMessage);
        ws.binary(true);
        ws.async_handshake(hostHeader(), url.path,
                           [self = self()](beast::error_code e) { self->onHandshake(e); });
    }

    void onHandshake(beast::error_code ec) {
        if (dead) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        "WebSocket handshake failed: " + ec.message());
        isOpen = true;
        openTimer.cancel();
        events.push_back(TransportEvent{TransportEvent::Kind::opened, {}, 0, false, {}});
        read();
        writeNext();
    }

    void read() {
        ws.async_read(readBuffer,
                      [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (dead) return;
        if (ec) return onBroken(ec);
        if (!ws.got_binary()) {
            fail(StatusCode::PROTOCOL_ERROR, "server sent a text frame");
            return;
        }
        const auto data = readBuffer.cdata();
        const auto* bytes = static_cast<const std::uint8_t*>(data.data());
        TransportEvent event{
            TransportEvent::Kind::received, {bytes, bytes + data.size()}, 0, false, {}};
        readBuffer.consume(readBuffer.size());
        events.push_back(std::move(event));
        read();
    }

    bool enqueue(std::vector<std::uint8_t> frame, bool droppable) override {
        if (dead || closing) return false;
        if (outboxBytes + frame.size() > kMaxBacklog) return false;
        if (droppable && outboxBytes > kDroppableBacklog) return false;
        outboxBytes += frame.size();
        outbox.push_back(std::move(frame));
        if (isOpen) writeNext();
        return true;
    }

    void writeNext() {
        if (writing || outbox.empty() || closing || dead) return;
        writing = true;
        ws.async_write(net::buffer(outbox.front()),
                       [self = self()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
    }

    void onWritten(beast::error_code ec) {
        writing = false;
        if (dead) return;
        outboxBytes -= outbox.front().size();
        outbox.pop_front();
        if (ec) return onBroken(ec);
        if (closing) return startClose();
        writeNext();
    }

    void beginClose() override {
        if (dead || closing) return;
        closing = true;
        if (!isOpen) {  // nothing to hand-shake with yet
            markDead();
            events.push_back(TransportEvent{TransportEvent::Kind::closed, {}, 0, false, {}});
            return;
        }
        if (!writing) startClose();
    }

    void startClose() {
        ws.async_close(websocket::close_code::normal, [self = self()](beast::error_code) {
            if (self->dead) return;
            self->markDead();
            self->events.push_back(TransportEvent{TransportEvent::Kind::closed, {}, 0, false, {}});
        });
    }

    void onBroken(beast::error_code ec) {
        if (closing) return;  // the close handler reports
        if (ec == websocket::error::closed) {
            const auto& why = ws.reason();
            std::string text = "server closed the connection";
            if (!why.reason.empty()) text += ": " + std::string(why.reason.c_str());
            return fail(StatusCode::DISCONNECT_BY_SERVER, text);
        }
        if (ec == beast::error::timeout)
            return fail(StatusCode::TIMEOUT_DISCONNECT, "server stopped answering");
        fail(StatusCode::EXCEPTION, ec.message());
    }

    void fail(int statusCode, const std::string& reason) {
        const bool duringOpen = !isOpen;
        markDead();
        std::string text = duringOpen ? "cannot connect to " + where() + ": " + reason : reason;
        events.push_back(TransportEvent{
            TransportEvent::Kind::failed, {}, statusCode, duringOpen, std::move(text)});
    }

    void markDead() override {
        dead = true;
        openTimer.cancel();
        resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

}  // namespace

struct Connection::Impl {
    net::io_context ioc{1};
    std::deque<TransportEvent> events;
    std::shared_ptr<ssl::context> tls;  // made on the first wss:// link, then shared
    std::shared_ptr<Link> link;
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() {
    abort();
}

void Connection::open(const trelline::photon::ParsedServerUrl& url) {
    abort();
    if (url.secure) {
        if (!impl_->tls) impl_->tls = makeTlsContext();
        impl_->link =
            std::make_shared<LinkOver<TlsWebSocket>>(impl_->ioc, impl_->events, url, *impl_->tls);
    } else {
        impl_->link = std::make_shared<LinkOver<PlainWebSocket>>(impl_->ioc, impl_->events, url);
    }
    impl_->link->start();
}

bool Connection::send(std::vector<std::uint8_t> frame, bool droppable) {
    return impl_->link != nullptr && impl_->link->enqueue(std::move(frame), droppable);
}

void Connection::close() {
    if (impl_->link) impl_->link->beginClose();
}

void Connection::abort() {
    if (impl_->link) {
        if (!impl_->link->dead) impl_->link->markDead();
        impl_->link.reset();
    }
    impl_->events.clear();
}

void Connection::poll() {
    impl_->ioc.poll();
    impl_->ioc.restart();
    if (impl_->link && impl_->link->dead) impl_->link.reset();
}

bool Connection::takeEvent(TransportEvent& event) {
    if (impl_->events.empty()) return false;
    event = std::move(impl_->events.front());
    impl_->events.pop_front();
    return true;
}

bool Connection::hasLink() const {
    return impl_->link != nullptr;
}

}  // namespace ExitGames::LoadBalancing::detail

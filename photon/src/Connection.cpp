/*
 * Runs one WebSocket link at a time on a private io_context that advances only inside poll(), so
 * handlers run on the polling thread. Link resolves, connects and shakes hands, then keeps one
 * read pending and writes queued frames one by one. What happens is put as TransportEvents into a
 * queue that Connection owns and takeEvent() empties. A link ends with at most one failed or
 * closed event, after which it is dead and its remaining handlers do nothing.
 */
#include "Connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>

#include "LoadBalancing-cpp/inc/ErrorCode.h"

namespace ExitGames::LoadBalancing::detail {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kOpenTimeout = 10s;
constexpr auto kCloseTimeout = 3s;
constexpr auto kIdleTimeout = 30s;
// A larger message makes the read fail, which ends the link.
constexpr std::size_t kMaxIncomingMessage = 64 * 1024;
// Unreliable traffic gives way once this much waits to be written; nothing is queued past the cap.
constexpr std::size_t kDroppableBacklog = 64 * 1024;
constexpr std::size_t kMaxBacklog = 1024 * 1024;

}  // namespace

// One attempt at a link. Handlers keep it alive through shared_from_this; once dead, whatever
// still completes is ignored, so a dropped link never reports.
struct Link : std::enable_shared_from_this<Link> {
    Link(net::io_context& ioc, std::deque<TransportEvent>& sink,
         trelline::photon::ParsedServerUrl target)
        : events(sink), url(std::move(target)), resolver(ioc), ws(ioc), openTimer(ioc) {}

    std::deque<TransportEvent>& events;
    trelline::photon::ParsedServerUrl url;
    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
    net::steady_timer openTimer;
    beast::flat_buffer readBuffer;
    std::deque<std::vector<std::uint8_t>> outbox;
    std::size_t outboxBytes = 0;
    // The stream allows one write at a time; this flag keeps a second from starting.
    bool writing = false;
    bool isOpen = false;
    bool closing = false;
    bool dead = false;

    [[nodiscard]] std::string where() const {
        return "ws://" + url.host + ":" + std::to_string(url.port) + url.path;
    }

    void start() {
        // One limit for name resolution, connecting and handshake together.
        openTimer.expires_after(kOpenTimeout);
        openTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            // Cancelling cannot recall a timer that has already expired, so the flags are tested
            // as well as the error code.
            if (!ec && !self->dead && !self->isOpen)
                self->fail(StatusCode::EXCEPTION_ON_CONNECT, "timed out");
        });
        resolver.async_resolve(
            url.host, std::to_string(url.port),
            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                self->onResolved(ec, std::move(results));
            });
    }

    void onResolved(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (dead) return;
        if (ec)
            return fail(StatusCode::EXCEPTION_ON_CONNECT,
                        "name resolution failed: " + ec.message());
        beast::get_lowest_layer(ws).async_connect(
            results, [self = shared_from_this()](beast::error_code e, const tcp::endpoint&) {
                self->onConnected(e);
            });
    }

    void onConnected(beast::error_code ec) {
        if (dead) return;
        if (ec) return fail(StatusCode::EXCEPTION_ON_CONNECT, ec.message());
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
        websocket::stream_base::timeout timeouts{};
        // Beast applies this limit to the opening handshake and to the closing one, so a server
        // that does not answer a close holds it up for 3 seconds at most.
        timeouts.handshake_timeout = kCloseTimeout;
        timeouts.idle_timeout = kIdleTimeout;
        // Pings keep a quiet link open as long as the server answers them. Without an answer the
        // read fails with a timeout, which onBroken() reports.
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::user_agent, "trelline-photon");
        }));
        ws.read_message_max(kMaxIncomingMessage);
        ws.binary(true);
        ws.async_handshake(
            url.host + ":" + std::to_string(url.port), url.path,
            [self = shared_from_this()](beast::error_code e) { self->onHandshake(e); });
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
        // Frames may be queued before the link is open; this starts sending them.
        writeNext();
    }

    void read() {
        ws.async_read(readBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->onRead(ec);
        });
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
        // The bytes are copied because the buffer is reused for the next message.
        TransportEvent event{
            TransportEvent::Kind::received, {bytes, bytes + data.size()}, 0, false, {}};
        // Without this the next read would append to the old message.
        readBuffer.consume(readBuffer.size());
        events.push_back(std::move(event));
        read();
    }

    bool enqueue(std::vector<std::uint8_t> frame, bool droppable) {
        if (dead || closing) return false;
        // The cap includes the new frame: 1,048,000 bytes waiting plus 1,000 exceeds 1,048,576 and
        // is refused.
        if (outboxBytes + frame.size() > kMaxBacklog) return false;
        // Only the bytes already waiting count here: at exactly 65,536 a droppable frame is still
        // taken, at 65,537 it is not.
        if (droppable && outboxBytes > kDroppableBacklog) return false;
        outboxBytes += frame.size();
        outbox.push_back(std::move(frame));
        if (isOpen) writeNext();
        return true;
    }

    void writeNext() {
        if (writing || outbox.empty() || closing || dead) return;
        writing = true;
        // The write refers to the frame in place, so it must stay at the front until onWritten()
        // removes it. Adding frames at the back does not move it.
        ws.async_write(net::buffer(outbox.front()),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->onWritten(ec);
                       });
    }

    void onWritten(beast::error_code ec) {
        writing = false;
        if (dead) return;
        outboxBytes -= outbox.front().size();
        outbox.pop_front();
        if (ec) return onBroken(ec);
        // A close requested during a write starts only now. Frames still in the outbox are not
        // sent.
        if (closing) return startClose();
        writeNext();
    }

    void beginClose() {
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
        ws.async_close(websocket::close_code::normal, [self =
                                                           shared_from_this()](beast::error_code) {
            // abort() may have dropped the link while the close was under way; then nothing is
            // reported.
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
        // Failures before the handshake completes name the address, since they answer the attempt
        // to connect.
        const bool duringOpen = !isOpen;
        markDead();
        std::string text = duringOpen ? "cannot connect to " + where() + ": " + reason : reason;
        events.push_back(TransportEvent{
            TransportEvent::Kind::failed, {}, statusCode, duringOpen, std::move(text)});
    }

    // Pending operations complete with an error and return at their test of dead. No event is
    // added here, which is what lets abort() drop a link silently.
    void markDead() {
        dead = true;
        openTimer.cancel();
        resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

struct Connection::Impl {
    // Declared first and so destroyed last, after the link that uses it. Handlers still pending
    // then are destroyed without running.
    net::io_context ioc{1};
    std::deque<TransportEvent> events;
    std::shared_ptr<Link> link;
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() {
    abort();
}

void Connection::open(const trelline::photon::ParsedServerUrl& url) {
    // Also clears events of the previous link, so they cannot be taken for news of this one.
    abort();
    impl_->link = std::make_shared<Link>(impl_->ioc, impl_->events, url);
    impl_->link->start();
}

bool Connection::send(std::vector<std::uint8_t> frame, bool droppable) {
    // True means the frame was queued, not that it was written.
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
    // When poll() runs out of work the io_context stops, and later polls would do nothing without
    // this.
    impl_->ioc.restart();
    // A dead link is released here, after its handlers have returned. Its last event may still be
    // waiting, so hasLink() can be false before the failure is taken.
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

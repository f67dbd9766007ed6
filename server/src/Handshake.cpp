/*
 * Takes an accepted socket through the HTTP upgrade and the WebSocket accept, then passes the bare
 * descriptor to the session. The steps run as a chain of asynchronous calls: start(), onRequest(),
 * onAccepted(). Each pending call holds a shared pointer to the handshake, so the object lives as
 * long as a step is outstanding and ends when the chain stops, taking itself out of the set.
 */
#include "Handshake.h"

#include <chrono>
#include <vector>

namespace trelline::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace std::chrono_literals;

namespace {
constexpr auto kHandshakeTimeout = 5s;
}  // namespace

void HandshakeSet::cancelAll() {
    // The set holds weak pointers, so being listed here does not prolong a handshake's life.
    for (auto& [id, weak] : handshakes_)
        if (auto h = weak.lock()) h->cancel();
}

Handshake::Handshake(net::ip::tcp::socket socket, std::shared_ptr<Session> session,
                     HandshakeSet& set, Log& log)
    : ws_(std::move(socket)), session_(std::move(session)), set_(set), log_(log) {}

Handshake::~Handshake() {
    set_.remove(session_->id());
}

void Handshake::start() {
    // Registration happens here and not in the constructor, because weak_from_this() is empty
    // until a shared_ptr owns the object.
    set_.add(session_->id(), weak_from_this());
    log_.detail(session_->label() + " connected from " + session_->remote());
    // The result of setting no_delay is ignored: a connection without it still works.
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().set_option(net::ip::tcp::no_delay(true), ec);
    // One deadline covers reading the whole request, so a client sending a byte now and then
    // cannot extend it.
    beast::get_lowest_layer(ws_).expires_after(kHandshakeTimeout);
    http::async_read(
        ws_.next_layer(), buffer_, request_,
        [self = shared_from_this()](beast::error_code e, std::size_t) { self->onRequest(e); });
}

void Handshake::cancel() {
    cancelled_ = true;
    beast::get_lowest_layer(ws_).close();
}

void Handshake::onRequest(beast::error_code ec) {
    if (ec) return failed(ec);
    if (!websocket::is_upgrade(request_)) {
        log_.line(session_->label() + " dropped: not a WebSocket upgrade request (from " +
                  session_->remote() + ")");
        beast::get_lowest_layer(ws_).close();
        return;
    }
    // The stream's own timer has to be off before the WebSocket layer's timeouts take over, or the
    // deadline set in start() would still be running during the accept.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTimeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(http::field::server, "trelline-server");
    }));
    ws_.async_accept(request_,
                     [self = shared_from_this()](beast::error_code e) { self->onAccepted(e); });
}

void Handshake::onAccepted(beast::error_code ec) {
    if (ec) {
        if (!cancelled_)
            log_.line(session_->label() + " dropped: WebSocket handshake failed (" + ec.message() +
                      ")");
        return;
    }
    // Bytes the client sent right behind its request belong to the WebSocket stream.
    const auto early = buffer_.cdata();
    const auto* first = static_cast<const std::uint8_t*>(early.data());
    // Copied because buffer_ is destroyed with this object, while the session needs the bytes
    // later.
    std::vector<std::uint8_t> rest(first, first + early.size());
    std::string host(request_[http::field::host]);
    beast::error_code released;
    net::ip::tcp::socket socket = beast::get_lowest_layer(ws_).release_socket();
    // After release() the socket object no longer closes the descriptor; attach() passes it on to
    // the session.
    const int fd = socket.release(released);
    if (released) {
        log_.line(session_->label() + " dropped: cannot take over its socket (" +
                  released.message() + ")");
        return;
    }
    session_->attach(fd, std::move(host), std::move(rest));
}

void Handshake::failed(beast::error_code ec) {
    // cancel() closed the socket itself, so the resulting error is expected and not logged.
    if (cancelled_) return;
    // A connection that ends before its first byte is somebody checking that the port answers
    // (the desktop program does so before it would start a server of its own), not a fault.
    if (ec == http::error::end_of_stream && buffer_.size() == 0)
        log_.detail(session_->label() + " closed before sending anything");
    else if (ec == beast::error::timeout)
        log_.line(session_->label() + " dropped: silent for too long");
    else
        log_.line(session_->label() + " dropped: no valid WebSocket handshake (" + ec.message() +
                  ")");
}

}  // namespace trelline::server

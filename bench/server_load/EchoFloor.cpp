/*
 * Measures WebSocket round trips against an echo server running in the same process. One thread
 * accepts clients and starts a blocking echo thread for each, while the measuring side sends a
 * frame and waits for its return before sending the next. The accepting thread and the destructor
 * share the socket list and the ending flag under one mutex, which lets the destructor wake
 * whatever is still blocked and join it.
 */
#include "EchoFloor.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>

#include <chrono>
#include <functional>

namespace load {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {
void echoUntilClosed(tcp::socket& socket) {
    beast::error_code ec;
    // Without this, Nagle's algorithm could hold back small frames and add its delay to the round
    // trip.
    socket.set_option(tcp::no_delay(true), ec);
    // The stream only refers to the socket; sockets_ owns it, so the destructor can reach it to
    // shut it down.
    websocket::stream<tcp::socket&> ws(socket);
    ws.accept(ec);
    beast::flat_buffer buffer;
    while (!ec) {
        ws.read(buffer, ec);
        if (ec) break;
        ws.binary(true);
        ws.write(buffer.data(), ec);
        buffer.consume(buffer.size());
    }
}
}  // namespace

// Port 0 lets the kernel choose a free port, which is read back below. The acceptor already
// listens here, so a client may connect before serve() has reached its accept.
EchoPeer::EchoPeer() : acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
}

EchoPeer::~EchoPeer() {
    // A blocked accept or read returns once its socket is shut (Linux), so nothing waits for a
    // client that never came or never closed.
    {
        // Under the lock, a client being accepted is either already in sockets_ and shut down
        // here, or its thread sees ending_ and returns without serving it.
        std::lock_guard lock(mutex_);
        ending_ = true;
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        for (auto& socket : sockets_) ::shutdown(socket->native_handle(), SHUT_RDWR);
    }
    // Joined first because this thread is the one that appends to serving_; afterwards the list no
    // longer changes and can be walked without the lock.
    if (accepting_.joinable()) accepting_.join();
    for (auto& t : serving_) t.join();
}

void EchoPeer::serve(int clients) {
    accepting_ = std::thread([this, clients] {
        for (int i = 0; i < clients; ++i) {
            // Held by pointer so the socket keeps its address when sockets_ grows; the echo thread
            // holds a reference to it.
            auto socket = std::make_unique<tcp::socket>(ioc_);
            beast::error_code ec;
            acceptor_.accept(*socket, ec);
            std::lock_guard lock(mutex_);
            if (ec || ending_) return;
            serving_.emplace_back(echoUntilClosed, std::ref(*socket));
            sockets_.push_back(std::move(socket));
        }
    });
}

void measureEchoFloor(std::size_t roundTrips, Latencies& latencies) {
    EchoPeer peer;
    peer.serve(1);

    net::io_context clientIoc;
    websocket::stream<tcp::socket> ws(clientIoc);
    beast::error_code ec;
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), peer.port()}, ec);
    ws.next_layer().set_option(tcp::no_delay(true), ec);
    if (!ec) ws.handshake("127.0.0.1:" + std::to_string(peer.port()), "/", ec);
    ws.binary(true);
    const unsigned char frame[12] = {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x04, 0x04};
    beast::flat_buffer buffer;
    for (std::size_t i = 0; i < roundTrips && !ec; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Sends the nine bytes listed, not the whole array.
        ws.write(net::buffer(frame, 9), ec);
        if (!ec) ws.read(buffer, ec);
        buffer.consume(buffer.size());
        latencies.add(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // The closing handshake ends the echo thread's read with an error, so its loop stops before
    // peer is destroyed.
    ws.close(websocket::close_code::normal, ec);
}

}  // namespace load

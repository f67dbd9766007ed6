/*
 * Times one small binary message at a time to a WebSocket echo thread and back over 127.0.0.1. The
 * echo thread accepts a single connection and returns what it reads until an error, while the
 * calling thread connects, shakes hands and adds a duration per round trip to the caller's
 * Latencies. Closing the client's stream makes the echo thread's read fail, which ends its loop so
 * that it can be joined.
 */
#include "EchoFloor.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <thread>

namespace load {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

void measureEchoFloor(std::size_t roundTrips, Latencies& latencies) {
    net::io_context ioc;
    // Port 0 lets the kernel pick a free port. The acceptor listens from here on, so the client
    // may connect before the thread reaches accept.
    tcp::acceptor acceptor(ioc, {net::ip::make_address("127.0.0.1"), 0});
    const auto port = acceptor.local_endpoint().port();

    std::thread echo([&acceptor] {
        beast::error_code ec;
        tcp::socket socket = acceptor.accept(ec);
        if (ec) return;
        socket.set_option(tcp::no_delay(true), ec);
        websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept(ec);
        beast::flat_buffer buffer;
        while (!ec) {
            ws.read(buffer, ec);
            if (ec) break;
            ws.binary(true);
            ws.write(buffer.data(), ec);
            buffer.consume(buffer.size());
        }
    });

    net::io_context clientIoc;
    websocket::stream<tcp::socket> ws(clientIoc);
    beast::error_code ec;
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), port}, ec);
    ws.next_layer().set_option(tcp::no_delay(true), ec);
    if (!ec) ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    ws.binary(true);
    const unsigned char frame[12] = {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x04, 0x04};
    beast::flat_buffer buffer;
    for (std::size_t i = 0; i < roundTrips && !ec; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ws.write(net::buffer(frame, 9), ec);
        if (!ec) ws.read(buffer, ec);
        // A read appends to the buffer, so without this each echo would pile up behind the earlier
        // ones.
        buffer.consume(buffer.size());
        latencies.add(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    ws.close(websocket::close_code::normal, ec);
    echo.join();
}

}  // namespace load

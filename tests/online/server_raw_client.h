#pragma once
// A WebSocket client that speaks the wire format directly (or sends anything at all), for checking
// what exactly the server sends and how it copes with misbehaving clients.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "trelline/wire/Codec.h"

namespace server_test {

class RawClient {
  public:
    // Opens a WebSocket to the server on loopback; ok() tells whether that worked. A receive
    // buffer size above 0 is set before connecting (a client slow to take what it is sent).
    explicit RawClient(std::uint16_t port, int receiveBufferBytes = 0) {
        namespace net = boost::asio;
        boost::system::error_code ec;
        const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        if (receiveBufferBytes > 0) {
            auto& socket = boost::beast::get_lowest_layer(ws_).socket();
            socket.open(endpoint.protocol(), ec);
            if (!ec)
                socket.set_option(net::socket_base::receive_buffer_size(receiveBufferBytes), ec);
        }
        boost::beast::get_lowest_layer(ws_).connect(endpoint, ec);
        if (!ec) ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
        ws_.binary(true);
        ok_ = !ec;
    }

    [[nodiscard]] bool ok() const { return ok_; }

    bool send(const trelline::wire::ClientMessage& message) {
        return sendBytes(trelline::wire::encode(message));
    }
    bool sendBytes(const trelline::wire::Bytes& bytes) {
        boost::system::error_code ec;
        ws_.binary(true);
        ws_.write(boost::asio::buffer(bytes), ec);
        return !ec;
    }
    bool sendText(const std::string& text) {
        boost::system::error_code ec;
        ws_.text(true);
        ws_.write(boost::asio::buffer(text), ec);
        ws_.binary(true);
        return !ec;
    }

    // The next message from the server, or nothing when none comes in time or the connection ends.
    // After a wait that ran out the connection is unusable (the WebSocket stream fails a cancelled
    // read).
    std::optional<trelline::wire::ServerMessage> receive(
        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        if (!readFrame(limit)) return std::nullopt;
        const auto data = buffer_.cdata();
        auto decoded = trelline::wire::decodeServerMessage(
            {static_cast<const std::uint8_t*>(data.data()), data.size()});
        buffer_.consume(buffer_.size());
        if (!std::holds_alternative<trelline::wire::ServerMessage>(decoded)) return std::nullopt;
        return std::get<trelline::wire::ServerMessage>(decoded);
    }

    // The next message of type M, skipping others (counts, for example).
    template <typename M>
    std::optional<M> receiveA(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            auto m = receive(std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now()));
            if (!m) return std::nullopt;
            if (auto* wanted = std::get_if<M>(&*m)) return *wanted;
        }
        return std::nullopt;
    }

    // Reads until the server ends the connection; true if it does so within the limit.
    bool closedByServer(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!readFrame(std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())))
                return lastError_ && lastError_ != boost::asio::error::operation_aborted;
            buffer_.consume(buffer_.size());
        }
        return false;
    }

    // Connects to a server and goes through hello and region choice.
    bool greet(const std::string& appId, const std::string& appVersion = "2.0") {
        if (!send(trelline::wire::Hello{trelline::wire::kProtocolVersion, appId, appVersion, "raw",
                                        ""}))
            return false;
        auto regions = receiveA<trelline::wire::Regions>();
        if (!regions || regions->regions.empty()) return false;
        if (!send(trelline::wire::SelectRegion{regions->regions[0]})) return false;
        auto result = receiveA<trelline::wire::ConnectResult>();
        return result && result->errorCode == 0;
    }

  private:
    bool readFrame(std::chrono::milliseconds limit) {
        bool done = false;
        lastError_ = {};
        ws_.async_read(buffer_, [&](boost::system::error_code ec, std::size_t) {
            done = true;
            lastError_ = ec;
        });
        ioc_.restart();
        ioc_.run_for(limit);
        if (!done) {
            boost::beast::get_lowest_layer(ws_).cancel();
            ioc_.restart();
            ioc_.run();
            lastError_ = boost::asio::error::operation_aborted;
            return false;
        }
        return !lastError_;
    }

    boost::asio::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_{ioc_};
    boost::beast::flat_buffer buffer_;
    boost::system::error_code lastError_;
    bool ok_ = false;
};

}  // namespace server_test

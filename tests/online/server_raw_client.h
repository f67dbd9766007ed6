#pragma once
// A WebSocket client that speaks the wire format directly (or sends anything at all), for checking
// what exactly the server sends and how it copes with misbehaving clients.
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "trelline/wire/Codec.h"

namespace server_test {

// One client frame as RFC 6455 has it: `first` is the FIN bit and the opcode (0x89 a ping, 0x00 a
// continuation that is not the last), then the length, a mask key and the masked payload.
inline trelline::wire::Bytes maskedFrame(std::uint8_t first,
                                         const trelline::wire::Bytes& payload = {}) {
    trelline::wire::Bytes frame{first};
    const std::size_t n = payload.size();
    if (n < 126) {
        frame.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<std::uint8_t>(n >> 8));
        frame.push_back(static_cast<std::uint8_t>(n));
    }
    const std::uint8_t key[4] = {0x3c, 0xa5, 0x0f, 0x71};
    frame.insert(frame.end(), key, key + 4);
    for (std::size_t i = 0; i < n; ++i)
        frame.push_back(static_cast<std::uint8_t>(payload[i] ^ key[i % 4]));
    return frame;
}

// Frames back to back.
inline trelline::wire::Bytes joined(trelline::wire::Bytes first,
                                    const trelline::wire::Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `count` copies of a frame, back to back.
inline trelline::wire::Bytes repeated(const trelline::wire::Bytes& frame, int count) {
    trelline::wire::Bytes out;
    out.reserve(frame.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// What a bare client does once its WebSocket is open, whatever carries the WebSocket (plain TCP
// here, TLS in server_tls_client.h).
template <typename WebSocket>
class BasicRawClient {
  public:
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

    // Writes bytes as they are, behind the WebSocket's back: frames made by hand (maskedFrame).
    bool sendRaw(const trelline::wire::Bytes& bytes) {
        boost::system::error_code ec;
        boost::asio::write(ws_.next_layer(), boost::asio::buffer(bytes), ec);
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

  protected:
    // The stream's own arguments after the I/O context (none, or a TLS context).
    template <typename... StreamArguments>
    explicit BasicRawClient(StreamArguments&... arguments) : ws_(ioc_, arguments...) {}

    boost::asio::io_context ioc_;
    WebSocket ws_;
    bool ok_ = false;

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

    boost::beast::flat_buffer buffer_;
    boost::system::error_code lastError_;
};

class RawClient : public BasicRawClient<boost::beast::websocket::stream<boost::beast::tcp_stream>> {
  public:
    // Opens a WebSocket to the server on loopback; ok() tells whether that worked. A receive
    // buffer size above 0 is set before connecting (a client slow to take what it is sent).
    // `from` is the loopback address the connection comes from (any of 127.0.0.0/8), so one
    // test can play clients of several addresses.
    explicit RawClient(std::uint16_t port, int receiveBufferBytes = 0,
                       const std::string& from = "") {
        namespace net = boost::asio;
        boost::system::error_code ec;
        const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        auto& socket = boost::beast::get_lowest_layer(ws_).socket();
        if (receiveBufferBytes > 0 || !from.empty()) socket.open(endpoint.protocol(), ec);
        if (!ec && receiveBufferBytes > 0)
            socket.set_option(net::socket_base::receive_buffer_size(receiveBufferBytes), ec);
        if (!ec && !from.empty()) socket.bind({net::ip::make_address(from), 0}, ec);
        if (!ec) boost::beast::get_lowest_layer(ws_).connect(endpoint, ec);
        if (!ec) ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
        ws_.binary(true);
        ok_ = !ec;
    }
};

// Two raw clients in one two-player room: `creator` is player 1, `joiner` player 2.
template <typename Client>
::testing::AssertionResult meet(Client& creator, Client& joiner, const std::string& appId) {
    if (!creator.ok() || !joiner.ok()) return ::testing::AssertionFailure() << "no WebSocket";
    if (!creator.greet(appId) || !joiner.greet(appId))
        return ::testing::AssertionFailure() << "not connected";
    trelline::wire::CreateRoom create;
    create.name = "burst";
    create.maxPlayers = 2;
    creator.send(create);
    const auto created = creator.template receiveA<trelline::wire::RoomResult>();
    if (!created || created->errorCode != 0)
        return ::testing::AssertionFailure() << "room not created";
    joiner.send(trelline::wire::JoinRandomRoom{2});
    const auto joined = joiner.template receiveA<trelline::wire::RoomResult>();
    if (!joined || joined->errorCode != 0 || joined->localPlayerNr != 2)
        return ::testing::AssertionFailure() << "room not joined";
    for (;;) {
        const auto join = creator.template receiveA<trelline::wire::JoinEvent>();
        if (!join) return ::testing::AssertionFailure() << "the creator saw no join";
        if (join->playerNr == 2) return ::testing::AssertionSuccess();
    }
}

}  // namespace server_test

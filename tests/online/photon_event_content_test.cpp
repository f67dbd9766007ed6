// The room client receiving an event whose content it cannot read: the event is dropped with a
// warning through the client's logger, the connection stays and the next event arrives. The
// server here is a hand-made one on loopback that plays the conversation up to a room and then
// sends what no trelline-server sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "photon_test_client.h"
#include "trelline/wire/Codec.h"

namespace {

using namespace server_test;
namespace wire = trelline::wire;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// One client's conversation: greeting, region, a room of its own, then `events` as they are.
class HandMadeServer {
  public:
    explicit HandMadeServer(std::vector<wire::Bytes> events)
        : acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0}), events_(std::move(events)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~HandMadeServer() {
        done_ = true;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        if (thread_.joinable()) thread_.join();
    }
    HandMadeServer(const HandMadeServer&) = delete;
    HandMadeServer& operator=(const HandMadeServer&) = delete;

    [[nodiscard]] std::string url() const {
        return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }
    // The client closed the connection, or it failed (set once the client is gone).
    [[nodiscard]] bool connectionEnded() const { return ended_; }

  private:
    void serve() {
        boost::system::error_code ec;
        net::ip::tcp::socket socket(ioc_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        websocket::stream<net::ip::tcp::socket> ws(std::move(socket));
        ws.binary(true);
        ws.accept(ec);
        auto send = [&](const wire::ServerMessage& m) {
            const auto bytes = wire::encode(m);
            ws.write(net::buffer(bytes), ec);
        };
        auto expect = [&](std::size_t index) {
            boost::beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec) return false;
            const auto data = buffer.cdata();
            const auto decoded = wire::decodeClientMessage(
                {static_cast<const std::uint8_t*>(data.data()), data.size()});
            const auto* m = std::get_if<wire::ClientMessage>(&decoded);
            return m != nullptr && m->index() == index;
        };
        if (!expect(0)) return;  // Hello
        send(wire::Regions{{"local"}, {url() + "/"}});
        if (!expect(1)) return;  // SelectRegion
        send(wire::ConnectResult{0, "", "local", "default"});
        send(wire::Stats{0, 0});
        if (!expect(2)) return;  // CreateRoom
        send(wire::RoomResult{wire::CreateRoom::kType, 0, "", "hand-made", 1, 2});
        send(wire::JoinEvent{1, {1}, "Android", ""});
        send(wire::JoinEvent{2, {1, 2}, "peer", ""});
        for (const auto& event : events_) ws.write(net::buffer(event), ec);
        // Keep the connection until the client goes.
        while (!ec && !done_) {
            boost::beast::flat_buffer buffer;
            ws.read(buffer, ec);
        }
        ended_ = true;
    }

    net::io_context ioc_;
    net::ip::tcp::acceptor acceptor_;
    std::vector<wire::Bytes> events_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<bool> ended_{false};
};

// A CustomEvent from player 2, code 1, reliable, channel 0, with the given content bytes.
wire::Bytes customEventWith(const wire::Bytes& content) {
    // Reserved first: GCC 12 warns of a bound it imagines when a short list grows by insert.
    wire::Bytes bytes;
    bytes.reserve(6 + content.size());
    for (const std::uint8_t b :
         std::initializer_list<std::uint8_t>{0x96, 0x6b, 0x02, 0x01, 0xc3, 0x00})
        bytes.push_back(b);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

TEST(UnreadableEventContent, CostsTheEventNotTheConnection) {
    HandMadeServer server({
        customEventWith({0x92, 0x06, 0x04}),  // 4.0 written as an integer
        customEventWith({0x92, 0x09, 0x01}),  // a type this side does not know
        wire::encode(wire::ServerMessage(wire::CustomEvent{2, 1, true, 0, std::int32_t{4}})),
    });
    TestClient client;
    ASSERT_TRUE(client.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&client}, [&] { return client.sawPrefix("connectReturn 0"); }));
    ASSERT_TRUE(client.client.opCreateRoom(L"hand-made", LB::RoomOptions().setMaxPlayers(2)));
    ASSERT_TRUE(serviceUntil({&client}, [&] { return !client.events.empty(); }))
        << testing::PrintToString(client.calls);
    serviceFor({&client}, std::chrono::milliseconds(200));

    ASSERT_EQ(client.events.size(), 1u) << "only the event it could read";
    EXPECT_EQ(EC::ValueObject<int>(client.events[0].content).getDataCopy(), 4);
    EXPECT_THAT(client.calls, Not(Contains(StartsWith("connectionErrorReturn"))));
    EXPECT_EQ(client.client.getState(), LB::PeerStates::JOINED);
    int warnings = 0;
    for (const auto& line : client.debugLines)
        if (line.find("dropped an event from the server: event content: ") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 2) << testing::PrintToString(client.debugLines);
    EXPECT_FALSE(server.connectionEnded());
}

}  // namespace

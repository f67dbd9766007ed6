/*
 * Drives one WebSocket client as a chain of asynchronous callbacks, each step started by the
 * completion of the one before. Connecting leads to the handshake, a Hello and a self-renewing
 * read loop, whose messages feed the shared counters and trigger the region reply. Outgoing frames
 * pass through a queue written one at a time. The connection state has no lock: it relies on the
 * player's I/O context being run by a single thread, so calls from elsewhere are dispatched or
 * posted there. Pending callbacks hold a shared pointer that keeps the player alive.
 */
#include "SimulatedPlayer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

namespace load {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace wire = trelline::wire;

// moveSentAt_ gets its full size here because atomics cannot be moved, so the vector could not
// grow later.
SimulatedPlayer::SimulatedPlayer(net::io_context& ioc, int index, StepCounters& counters)
    : ws_(ioc), index_(index), counters_(counters), moveSentAt_(kMaxMoves) {}

void SimulatedPlayer::connect(std::uint16_t port, const std::string& appId) {
    appId_ = appId;
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), port] {
        const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        // The deadline stays on the stream until changed, so it is lifted after the TCP connect;
        // otherwise it would also end the long-lived reads.
        beast::get_lowest_layer(self->ws_).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(self->ws_).async_connect(
            endpoint, [self, port](beast::error_code ec) {
                if (ec) return self->fail();
                beast::get_lowest_layer(self->ws_).expires_never();
                beast::error_code ignored;
                // Without this, small frames could be held back to be merged, and that wait would
                // show up in the measured move times.
                beast::get_lowest_layer(self->ws_).socket().set_option(net::ip::tcp::no_delay(true),
                                                                       ignored);
                self->ws_.binary(true);
                self->ws_.async_handshake(
                    "127.0.0.1:" + std::to_string(port), "/", [self](beast::error_code e) {
                        if (e) return self->fail();
                        self->send(
                            std::make_shared<const wire::Bytes>(
                                wire::encode(wire::ClientMessage(wire::Hello{
                                    wire::kProtocolVersion, self->appId_, "2.0", "Android", ""}))),
                            false);
                        self->read();
                    });
            });
    });
}

void SimulatedPlayer::createRoom(const std::string& name) {
    wire::CreateRoom request;
    request.name = name;
    request.maxPlayers = 2;
    request.playerTtlMs = 0x3fffffff;
    request.emptyRoomTtlMs = 10000;
    // Encoding happens on the calling thread; only the queueing moves to the I/O thread, which
    // owns outbox_.
    auto frame = std::make_shared<const wire::Bytes>(wire::encode(wire::ClientMessage(request)));
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), frame] { self->send(frame, false); });
}

void SimulatedPlayer::joinRandomRoom() {
    auto frame = std::make_shared<const wire::Bytes>(
        wire::encode(wire::ClientMessage(wire::JoinRandomRoom{2})));
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), frame] { self->send(frame, false); });
}

void SimulatedPlayer::sendKeepBusy() {
    // The counter advances even if send() drops the frame, so a drop leaves a gap in the numbers.
    const auto frame = std::make_shared<const wire::Bytes>(wire::encode(
        wire::ClientMessage(wire::RaiseEvent{0, false, 0, 0, wire::Value{++keepBusyCounter_}})));
    send(frame, true);
}

void SimulatedPlayer::sendMove() {
    // The move number is both the event's content and the index into moveSentAt_, so numbers from
    // 4096 on are not sent.
    const int move = nextMove_++;
    if (move >= kMaxMoves) return;
    // Stored before the frame is queued, so the partner finds the time when the move arrives; time
    // spent in outbox_ counts towards the latency.
    moveSentAt_[static_cast<std::size_t>(move)].store(Clock::now().time_since_epoch().count());
    const auto frame = std::make_shared<const wire::Bytes>(wire::encode(
        wire::ClientMessage(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::int32_t{move}}})));
    send(frame, false);
}

void SimulatedPlayer::close() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        if (self->closing_) return;
        self->closing_ = true;
        // With a write in progress, its completion handler starts the close instead; frames still
        // queued behind it are not sent.
        if (!self->writing_)
            self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {});
    });
}

void SimulatedPlayer::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            if (self->closing_)
                ++self->counters_.closed;
            else
                self->fail();
            return;
        }
        const auto data = self->buffer_.cdata();
        auto decoded =
            wire::decodeServerMessage({static_cast<const std::uint8_t*>(data.data()), data.size()});
        // async_read appends to the buffer, so the old message must be removed before the next
        // read.
        self->buffer_.consume(self->buffer_.size());
        if (auto* message = std::get_if<wire::ServerMessage>(&decoded)) self->onMessage(*message);
        self->read();
    });
}

void SimulatedPlayer::onMessage(const wire::ServerMessage& message) {
    if (auto* regions = std::get_if<wire::Regions>(&message)) {
        send(std::make_shared<const wire::Bytes>(
                 wire::encode(wire::ClientMessage(wire::SelectRegion{regions->regions.at(0)}))),
             false);
    } else if (auto* result = std::get_if<wire::ConnectResult>(&message)) {
        if (result->errorCode == 0)
            ++counters_.connected;
        else
            fail();
    } else if (auto* room = std::get_if<wire::RoomResult>(&message)) {
        if (room->errorCode == 0) {
            // Set before inRoom is raised, because the main thread reads the name once that
            // counter shows everyone has arrived.
            roomName_ = room->roomName;
            ++counters_.inRoom;
        } else {
            ++counters_.roomErrors;
        }
    } else if (auto* event = std::get_if<wire::CustomEvent>(&message)) {
        if (!counters_.measuring) return;
        ++counters_.received;
        if (event->code != 1 || partner == nullptr) return;
        const auto* move = std::get_if<std::int32_t>(&event->content);
        if (move == nullptr || *move < 0 || *move >= kMaxMoves) return;
        // Both players share one process and one steady clock, so the difference is valid: with
        // nanosecond ticks, 250000 elapsed becomes 250.0 microseconds.
        const auto sentAt = partner->moveSentAt_[static_cast<std::size_t>(*move)].load();
        const auto elapsed = Clock::now().time_since_epoch().count() - sentAt;
        counters_.moveLatency.add(
            std::chrono::duration<double, std::micro>(Clock::duration(elapsed)).count());
    }
}

void SimulatedPlayer::send(std::shared_ptr<const wire::Bytes> frame, bool droppable) {
    if (closing_) return;
    // Like the real client, unreliable traffic gives way when the socket is backed up.
    if (droppable && outbox_.size() >= 4) {
        ++counters_.dropped;
        return;
    }
    // Counts frames accepted into the queue, not completed writes.
    if (counters_.measuring) ++counters_.sent;
    outbox_.push_back(std::move(frame));
    writeNext();
}

void SimulatedPlayer::writeNext() {
    if (writing_ || outbox_.empty()) return;
    writing_ = true;
    // The stream allows one write at a time, and the frame stays at the front of outbox_ until
    // completion so its bytes outlive the write. A queue size of 4 therefore means one frame being
    // written and three waiting.
    ws_.async_write(net::buffer(*outbox_.front()), [self = shared_from_this()](beast::error_code ec,
                                                                               std::size_t) {
        self->writing_ = false;
        self->outbox_.pop_front();
        if (ec) return self->fail();
        if (self->closing_) {
            self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {});
            return;
        }
        self->writeNext();
    });
}

// closing_ makes repeated errors count once and stops further sends; closing the socket aborts
// whatever is still pending.
void SimulatedPlayer::fail() {
    if (closing_) return;
    closing_ = true;
    ++counters_.failed;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace load

/*
 * Runs one client connection: Beast does the TCP connect and the opening handshake, then the code
 * builds, masks, sends and parses the WebSocket frames on the socket itself. Incoming data goes
 * from read() through receive() and takeFrames() to onFrame() and onMessage(), whose replies carry
 * the login forward. Outgoing data goes through sendFrame() into outbox_ and out by writeQueued().
 * The buffers and flags have no lock, so after the handshake starts they are touched on the
 * player's I/O thread, and calls from elsewhere hop there by dispatch or post. Shared results go
 * into the atomic counters and latency records of StepCounters.
 */
#include "SimulatedPlayer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "ArrivalStamps.h"

namespace load {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace wire = trelline::wire;

namespace {
double microseconds(std::int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1000.0;
}

// A move-sized message for the echo probes: what they send is what a move costs on the wire.
const wire::Bytes& echoMessage() {
    // Encoded once, on the first call; C++ makes that initialization thread-safe, and probes on
    // other I/O threads then share the same bytes.
    static const wire::Bytes message = wire::encode(
        wire::ClientMessage(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::int32_t{0}}}));
    return message;
}
}  // namespace

// The trailing | 1 keeps the mask state from being 0, a value xorshift could never leave. For an
// odd index the multiplication and XOR give an even number, so there the OR really changes the
// last bit. The stamp vectors get their full size here because atomics cannot be moved by a later
// resize.
SimulatedPlayer::SimulatedPlayer(net::io_context& ioc, int index, StepCounters& counters)
    : ws_(ioc),
      index_(index),
      counters_(counters),
      maskState_((0x9e3779b9u ^ static_cast<std::uint32_t>(index) * 2654435761u) | 1u),
      moveSentAt_(kMaxMoves),
      moveSentWall_(kMaxMoves) {}

// appId_ is stored before handshake() dispatches, since the Hello built on the I/O thread reads
// it.
void SimulatedPlayer::connect(std::uint16_t port, const std::string& appId) {
    appId_ = appId;
    handshake(port, false);
}

void SimulatedPlayer::connectEcho(std::uint16_t port) {
    handshake(port, true);
}

// Each step's handler holds a shared_ptr to the player, so it must be owned by one and lives until
// the last handler is gone.
void SimulatedPlayer::handshake(std::uint16_t port, bool echo) {
    echo_ = echo;
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), port] {
        const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        beast::get_lowest_layer(self->ws_).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(self->ws_).async_connect(
            endpoint, [self, port](beast::error_code ec) {
                if (ec) return self->fail();
                // Lifts the 30 s connect deadline, which would otherwise still apply to the
                // handshake's reads and writes on this stream.
                beast::get_lowest_layer(self->ws_).expires_never();
                beast::error_code ignored;
                // Without no_delay, Nagle's algorithm could hold a small frame back until earlier
                // data is acknowledged, and that wait would show up in the relay times.
                beast::get_lowest_layer(self->ws_).socket().set_option(net::ip::tcp::no_delay(true),
                                                                       ignored);
                enableArrivalStamps(beast::get_lowest_layer(self->ws_).socket().native_handle());
                self->ws_.binary(true);
                self->ws_.async_handshake(
                    "127.0.0.1:" + std::to_string(port), "/", [self](beast::error_code e) {
                        if (e) return self->fail();
                        // A probe is connected at this point; a player counts only when a
                        // ConnectResult with error code 0 arrives.
                        if (self->echo_)
                            ++self->counters_.connected;
                        else
                            self->send(
                                wire::encode(wire::ClientMessage(wire::Hello{
                                    wire::kProtocolVersion, self->appId_, "2.0", "Android", ""})),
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
    net::dispatch(ws_.get_executor(), [self = shared_from_this(),
                                       message = wire::encode(wire::ClientMessage(request))] {
        self->send(message, false);
    });
}

void SimulatedPlayer::joinRandomRoom() {
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(),
                   message = wire::encode(wire::ClientMessage(wire::JoinRandomRoom{2}))] {
                      self->send(message, false);
                  });
}

// The counter advances before sendFrame() decides whether to drop the event, so the first value is
// 1 and a dropped event leaves a gap in the numbers.
void SimulatedPlayer::sendKeepBusy() {
    send(wire::encode(wire::ClientMessage(
             wire::RaiseEvent{0, false, 0, 0, wire::Value{++keepBusyCounter_}})),
         true);
}

// The move number is both the event's content and the index of its send times, which is how the
// partner finds them. Past kMaxMoves nothing is sent, as there is no slot left.
void SimulatedPlayer::sendMove() {
    const int move = nextMove_++;
    if (move >= kMaxMoves) return;
    // Both times are stored before the send, because the partner may receive the move on another
    // thread before send() returns.
    moveSentAt_[static_cast<std::size_t>(move)].store(Clock::now().time_since_epoch().count());
    moveSentWall_[static_cast<std::size_t>(move)].store(wallNowNs());
    send(wire::encode(
             wire::ClientMessage(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::int32_t{move}}})),
         false);
}

// echoSentAt_ doubles as the in-flight flag: nonzero from here until onFrame() sees the echo and
// sets it back to 0.
void SimulatedPlayer::sendEcho() {
    // One round trip at a time: a probe whose echo is late skips a turn rather than queue up.
    if (echoSentAt_ != 0) return;
    echoSentAt_ = Clock::now().time_since_epoch().count();
    echoSentWall_ = wallNowNs();
    send(echoMessage(), false);
}

void SimulatedPlayer::close() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        if (self->closing_) return;
        // Our close frame (normal closure); the peer answers with its own and ends the stream.
        const std::uint8_t normal[2] = {0x03, 0xe8};
        // The frame has to be queued before closing_ is set, since sendFrame() refuses everything
        // afterwards. The two bytes are the status code high byte first: 3 * 256 + 232 = 1000.
        self->sendFrame(0x8, normal, false);
        self->closing_ = true;
    });
}

// The wait only reports readiness and takes no bytes; receive() reads them itself, so it can pick
// up the arrival stamp too.
void SimulatedPlayer::read() {
    beast::get_lowest_layer(ws_).socket().async_wait(
        net::socket_base::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->ended();
            self->receive();
        });
}

void SimulatedPlayer::receive() {
    const int fd = beast::get_lowest_layer(ws_).socket().native_handle();
    for (;;) {
        // Unparsed bytes stay at the front, and at least kReadRoom bytes are free behind them for
        // each read.
        if (in_.size() < inUsed_ + kReadRoom) in_.resize(inUsed_ + kReadRoom);
        const Received got = receiveStamped(fd, std::span(in_).subspan(inUsed_));
        if (got.bytes < 0 && errno == EINTR) continue;
        if (got.bytes < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return read();
        // Zero bytes means the peer ended the stream; a negative count here is a real socket
        // error.
        if (got.bytes <= 0) return ended();
        // One stamp serves every frame completed by this read.
        arrivedAt_ = got.arrivedNs;
        inUsed_ += static_cast<std::size_t>(got.bytes);
        if (!takeFrames()) return;
    }
}

// Example: 20 bytes hold a frame with a 10-byte payload (2 + 10 = 12 bytes) and 8 bytes of the
// next. The first is handled, the 8 move to the front and inUsed_ becomes 8, so the next read
// appends to them.
bool SimulatedPlayer::takeFrames() {
    std::size_t at = 0;
    bool more = true;
    while (more && inUsed_ - at >= 2) {
        const std::uint8_t* head = in_.data() + at;
        const std::size_t left = inUsed_ - at;
        std::size_t length = head[1] & 0x7f;
        std::size_t headBytes = 2;
        if (length == 126) {
            headBytes = 4;
            if (left < headBytes) break;
            // Extended lengths come high byte first: 0x01 0x2c is 300.
            length = static_cast<std::size_t>(head[2]) << 8 | head[3];
        } else if (length == 127) {
            headBytes = 10;
            if (left < headBytes) break;
            length = 0;
            for (int b = 2; b < 10; ++b) length = length << 8 | head[b];
        }
        // Subtracting from left, known to be at least headBytes, avoids the overflow that
        // headBytes + length could have with a huge 64-bit length.
        if (left - headBytes < length) break;
        // The server sends whole, unmasked frames.
        const std::span<const std::uint8_t> payload(head + headBytes, length);
        at += headBytes + length;
        switch (head[0] & 0x0f) {
            case 0x2:
                onFrame(payload);
                break;
            case 0x9:
                // A pong must carry the ping's payload back.
                sendFrame(0xa, payload, false);
                break;
            case 0x8:
                ended();
                more = false;
                break;
            default:
                break;
        }
    }
    std::copy(in_.begin() + static_cast<std::ptrdiff_t>(at),
              in_.begin() + static_cast<std::ptrdiff_t>(inUsed_), in_.begin());
    inUsed_ -= at;
    // A handler may have failed the connection while replying, so finished_ is checked as well.
    return more && !finished_;
}

void SimulatedPlayer::onFrame(std::span<const std::uint8_t> payload) {
    if (echo_) {
        if (echoSentAt_ != 0 && counters_.measuring) {
            counters_.echoLatency.add(
                std::chrono::duration<double, std::micro>(
                    Clock::duration(Clock::now().time_since_epoch().count() - echoSentAt_))
                    .count());
            if (arrivedAt_ != 0)
                counters_.echoArrival.add(microseconds(arrivedAt_ - echoSentWall_));
        }
        // Cleared outside the measuring window too, or the next sendEcho() would skip its turn
        // forever.
        echoSentAt_ = 0;
        return;
    }
    auto decoded = wire::decodeServerMessage(payload);
    if (auto* message = std::get_if<wire::ServerMessage>(&decoded)) onMessage(*message);
}

// An end after close() counts as closed, any earlier one as failed. finished_ makes later calls do
// nothing, such as the one from a wait cancelled by closing the socket.
void SimulatedPlayer::ended() {
    if (finished_) return;
    if (!closing_) return fail();
    // The closing handshake is done (or the stream ended after our close frame).
    finished_ = true;
    ++counters_.closed;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void SimulatedPlayer::onMessage(const wire::ServerMessage& message) {
    if (auto* regions = std::get_if<wire::Regions>(&message)) {
        send(wire::encode(wire::ClientMessage(wire::SelectRegion{regions->regions.at(0)})), false);
    } else if (auto* result = std::get_if<wire::ConnectResult>(&message)) {
        if (result->errorCode == 0)
            ++counters_.connected;
        else
            fail();
    } else if (auto* room = std::get_if<wire::RoomResult>(&message)) {
        if (room->errorCode == 0) {
            // The name is written before inRoom goes up: the main thread reads roomName() after
            // seeing the count, and the atomic increment makes the name visible to it.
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
        // The number came off the wire and is about to index the partner's vectors, so it is
        // range-checked first.
        if (move == nullptr || *move < 0 || *move >= kMaxMoves) return;
        const auto at = static_cast<std::size_t>(*move);
        const auto elapsed =
            Clock::now().time_since_epoch().count() - partner->moveSentAt_[at].load();
        counters_.moveLatency.add(
            std::chrono::duration<double, std::micro>(Clock::duration(elapsed)).count());
        if (arrivedAt_ != 0)
            counters_.moveArrival.add(microseconds(arrivedAt_ - partner->moveSentWall_[at].load()));
    }
}

void SimulatedPlayer::send(const wire::Bytes& message, bool droppable) {
    sendFrame(0x2, message, droppable);
}

void SimulatedPlayer::sendFrame(std::uint8_t opcode, std::span<const std::uint8_t> message,
                                bool droppable) {
    if (closing_) return;
    // Like the real client, unreliable traffic gives way when the socket is backed up.
    if (droppable && outbox_.size() >= 4) {
        ++counters_.dropped;
        return;
    }
    // Counts binary frames of players when they are queued; pongs, close frames and probes stay
    // out of the figure.
    if (counters_.measuring && !echo_ && opcode == 0x2) ++counters_.sent;
    // A client's frame: FIN and the opcode, the masked length, the masking key, the masked payload.
    std::vector<std::uint8_t> frame;
    // Eight bytes cover the longest header written here: 2, then 2 of extended length, then the
    // 4-byte key.
    frame.reserve(message.size() + 8);
    frame.push_back(static_cast<std::uint8_t>(0x80 | opcode));
    if (message.size() < 126) {
        frame.push_back(static_cast<std::uint8_t>(0x80 | message.size()));
    } else {
        // A 300-byte message gives 0xfe 0x01 0x2c: mask bit with 126, then the length high byte
        // first.
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<std::uint8_t>(message.size() >> 8));
        frame.push_back(static_cast<std::uint8_t>(message.size()));
    }
    // One xorshift step per frame gives a new key; each line is reversible, so a nonzero state
    // stays nonzero.
    maskState_ ^= maskState_ << 13;
    maskState_ ^= maskState_ >> 17;
    maskState_ ^= maskState_ << 5;
    std::uint8_t key[4];
    for (int i = 0; i < 4; ++i) key[i] = static_cast<std::uint8_t>(maskState_ >> (8 * i));
    frame.insert(frame.end(), key, key + 4);
    for (std::size_t i = 0; i < message.size(); ++i)
        frame.push_back(static_cast<std::uint8_t>(message[i] ^ key[i % 4]));
    outbox_.push_back(std::move(frame));
    writeQueued();
}

// If the socket takes 10 bytes of a 16-byte frame, firstSent_ becomes 10 and the next call resumes
// there. While a wait is pending new frames only queue up, which keeps their order and lets
// outbox_ reach the drop limit.
void SimulatedPlayer::writeQueued() {
    if (waitingWritable_) return;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    while (!outbox_.empty()) {
        const auto& front = outbox_.front();
        // MSG_DONTWAIT keeps a full socket from blocking the thread's other players; MSG_NOSIGNAL
        // turns a broken pipe into an error return instead of SIGPIPE.
        const ssize_t n = ::send(socket.native_handle(), front.data() + firstSent_,
                                 front.size() - firstSent_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return fail();
        if (n < 0) break;
        firstSent_ += static_cast<std::size_t>(n);
        if (firstSent_ < front.size()) break;
        outbox_.pop_front();
        firstSent_ = 0;
    }
    if (outbox_.empty()) return;
    waitingWritable_ = true;
    socket.async_wait(net::socket_base::wait_write,
                      [self = shared_from_this()](beast::error_code ec) {
                          // Must be cleared before writeQueued(), which returns at once while it
                          // is set.
                          self->waitingWritable_ = false;
                          if (ec) return self->fail();
                          self->writeQueued();
                      });
}

// Does nothing once closing has begun: a write error then is left to the read side, where ended()
// counts the player as closed. So no player is counted both failed and closed.
void SimulatedPlayer::fail() {
    if (closing_ || finished_) return;
    closing_ = true;
    finished_ = true;
    ++counters_.failed;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace load

#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Latencies.h"
#include "trelline/wire/Codec.h"

namespace load {

using Clock = std::chrono::steady_clock;

// Counters all players of one step share.
struct StepCounters {
    std::atomic<int> connected{0};
    std::atomic<int> inRoom{0};
    std::atomic<int> roomErrors{0};
    std::atomic<int> failed{0};
    std::atomic<int> closed{0};
    std::atomic<bool> measuring{false};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> dropped{0};  // keep-busy events not sent because the socket was busy
    // Microseconds from the mover's send until the partner's thread took the move in: with it,
    // the time that thread spent on its other players before reading it.
    Latencies moveLatency;
    // Microseconds from the mover's send until the move reached the partner's socket (the
    // kernel's receive stamp): the relay as a client of its own would see it.
    Latencies moveArrival;
    Latencies echoLatency;  // microseconds of the echo probes' round trips, as moveLatency
    Latencies echoArrival;  // and until the echo reached the probe's socket, as moveArrival
};

// One simulated game client speaking the wire format: it connects, creates or joins a two-player
// room, then sends what the game sends while in a room - a keep-busy counter (code 0, 64-bit,
// unreliable) every frame and a move (code 1, 32-bit, reliable) now and then.
//
// After the opening handshake it speaks the frames itself, on the socket: what it sends is written
// from the call that sends it (what the socket does not take waits for room), and what arrives is
// taken as whole frames from each read, so a move leaves when the game sends it and is seen when
// it comes in, not after chains of completion handlers queued behind the other players of its
// thread. The simulated traffic is then the server's load, not the tool's own. The thread still
// serves hundreds of players, so a move may wait in the socket while the thread sends or reads
// for the others: each read also carries the kernel's time of arrival, and both times are kept.
//
// As an echo probe (connectEcho) it speaks to a plain WebSocket echo peer instead, from the same
// I/O thread and at the same pace as the players: its round trips are the yardstick for the
// relay time, with the same wake-ups and the same load.
class SimulatedPlayer : public std::enable_shared_from_this<SimulatedPlayer> {
  public:
    static constexpr int kMaxMoves = 4096;

    SimulatedPlayer(boost::asio::io_context& ioc, int index, StepCounters& counters);

    void connect(std::uint16_t port, const std::string& appId);
    // An echo probe: connects to a plain WebSocket echo peer; counted as connected once the
    // handshake is done.
    void connectEcho(std::uint16_t port);
    void createRoom(const std::string& name);
    void joinRandomRoom();
    // On the player's own I/O thread (its pacer runs there).
    void sendKeepBusy();
    void sendMove();
    // An echo probe's round trip: one move-sized frame, timed until it comes back.
    void sendEcho();
    void close();  // any thread

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] const std::string& roomName() const { return roomName_; }
    // Set before the players start sending, read while they do.
    SimulatedPlayer* partner = nullptr;

  private:
    void onMessage(const trelline::wire::ServerMessage& message);
    // Waits until something can be read, then receive()s it.
    void read();
    // Reads until the socket is empty, taking the whole frames of each read; then read()s again.
    void receive();
    // Handles the whole frames read so far, keeps the start of an incomplete one; false once
    // the stream is done with.
    bool takeFrames();
    void onFrame(std::span<const std::uint8_t> payload);
    // The peer closed (its close frame, the end of the stream or an error).
    void ended();
    void handshake(std::uint16_t port, bool echo);
    void send(const trelline::wire::Bytes& message, bool droppable);
    void sendFrame(std::uint8_t opcode, std::span<const std::uint8_t> message, bool droppable);
    // Writes what is queued as far as the socket takes it; waits for room for the rest.
    void writeQueued();
    void fail();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    static constexpr std::size_t kReadRoom = 16 * 1024;
    std::vector<std::uint8_t> in_;  // own I/O thread only: bytes read, [0, inUsed_)
    std::size_t inUsed_ = 0;
    const int index_;
    StepCounters& counters_;
    std::string appId_;
    std::string roomName_;
    // Own I/O thread only: whole frames the socket has not taken yet (the first maybe in part).
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::size_t firstSent_ = 0;  // bytes of outbox_.front() already written
    bool waitingWritable_ = false;
    bool closing_ = false;   // our close frame is queued (or the connection failed)
    bool finished_ = false;  // closed or failed: nothing more happens
    bool echo_ = false;
    std::uint32_t maskState_;  // never 0: the masking keys of the frames we send (xorshift)
    Clock::rep echoSentAt_ = 0;
    std::int64_t echoSentWall_ = 0;  // the same moment on the wall clock of the arrival stamps
    std::int64_t arrivedAt_ = 0;     // the arrival stamp of the last read (wall clock), or 0
    std::int64_t keepBusyCounter_ = 0;
    std::atomic<int> nextMove_{0};
    // When each of this player's moves was sent, for the partner to compute the relay time; on
    // the steady clock and on the wall clock of the arrival stamps.
    std::vector<std::atomic<Clock::rep>> moveSentAt_;
    std::vector<std::atomic<std::int64_t>> moveSentWall_;
};

}  // namespace load

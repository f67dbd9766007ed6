#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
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
    Latencies moveLatency;  // microseconds from the mover's send to the partner's receipt
};

// One simulated game client speaking the wire format: it connects, creates or joins a two-player
// room, then sends what the game sends while in a room - a keep-busy counter (code 0, 64-bit,
// unreliable) every frame and a move (code 1, 32-bit, reliable) now and then.
class SimulatedPlayer : public std::enable_shared_from_this<SimulatedPlayer> {
  public:
    static constexpr int kMaxMoves = 4096;

    SimulatedPlayer(boost::asio::io_context& ioc, int index, StepCounters& counters);

    void connect(std::uint16_t port, const std::string& appId);
    void createRoom(const std::string& name);
    void joinRandomRoom();
    // On the player's own I/O thread (its pacer runs there).
    void sendKeepBusy();
    void sendMove();
    void close();  // any thread

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] const std::string& roomName() const { return roomName_; }
    // Set before the players start sending, read while they do.
    SimulatedPlayer* partner = nullptr;

  private:
    void onMessage(const trelline::wire::ServerMessage& message);
    void read();
    void send(std::shared_ptr<const trelline::wire::Bytes> frame, bool droppable);
    void writeNext();
    void fail();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    const int index_;
    StepCounters& counters_;
    std::string appId_;
    std::string roomName_;
    std::deque<std::shared_ptr<const trelline::wire::Bytes>> outbox_;  // own I/O thread only
    bool writing_ = false;
    bool closing_ = false;
    std::int64_t keepBusyCounter_ = 0;
    std::atomic<int> nextMove_{0};
    // When each of this player's moves was sent, for the partner to compute the relay time.
    std::vector<std::atomic<Clock::rep>> moveSentAt_;
};

}  // namespace load

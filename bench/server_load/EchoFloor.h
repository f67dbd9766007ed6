#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Latencies.h"

namespace load {

// Round trips of one small binary frame to a plain WebSocket echo server on loopback, one at a
// time and back to back (hot): the least any relay over this transport can cost. Fills
// `latencies` (microseconds).
void measureEchoFloor(std::size_t roundTrips, Latencies& latencies);

// A plain WebSocket echo server on loopback: every binary frame goes straight back. Each client
// it accepts is served on a thread of its own, blocked in its read between frames, as a server
// that waits for its clients would be.
class EchoPeer {
  public:
    EchoPeer();
    ~EchoPeer();  // ends the service (also of clients still connected) and its threads
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Accepts `clients` connections (on a thread of its own) and echoes to each until it closes.
    void serve(int clients);

  private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::thread accepting_;
    std::mutex mutex_;
    bool ending_ = false;                                                 // under mutex_
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> sockets_;  // under mutex_
    std::vector<std::thread> serving_;                                    // under mutex_
};

}  // namespace load

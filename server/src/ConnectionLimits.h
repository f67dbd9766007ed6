#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "trelline/server/Settings.h"

namespace trelline::server {

// Who holds the server's connections. A connection counts against its address from the TCP
// accept, and as "not yet greeted" until its Hello is accepted; only then does it count as one
// of the server's clients (--max-clients). So sockets that never greet cannot lock players out:
// each address may hold only a few of them, and all addresses together at most as many as the
// server has client places (at least 64), which also bounds the descriptors they take.
//
// Addresses are counted per IPv4 address and per IPv6 /64 network (what one subscriber gets).
// Any thread; one mutex, taken once per accept, Hello and end of a connection.
class ConnectionLimits {
  public:
    explicit ConnectionLimits(const Settings& settings);
    ConnectionLimits(const ConnectionLimits&) = delete;
    ConnectionLimits& operator=(const ConnectionLimits&) = delete;

    // One connection's place in the counts, given back when the ticket goes or is released.
    class Ticket {
      public:
        Ticket() = default;  // counts nothing: a session without a connection of its own
        Ticket(Ticket&& other) noexcept { *this = std::move(other); }
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket() { release(); }

        // The connection's Hello was accepted: it is a client from now on. False, and nothing
        // changes, when the server already serves as many clients as it may.
        bool greet();
        void release();

      private:
        friend class ConnectionLimits;
        ConnectionLimits* limits_ = nullptr;
        std::string key_;
        bool greeted_ = false;
    };

    struct Refusal {
        std::string reason;  // for the log: the address and the limit it reached
    };

    // A place for a new connection from `address`, or why it has none.
    [[nodiscard]] std::variant<Ticket, Refusal> admit(const boost::asio::ip::address& address);

    [[nodiscard]] int clients();

  private:
    struct PerAddress {
        int connections = 0;
        int ungreeted = 0;
    };

    bool greet(Ticket& ticket);
    void release(Ticket& ticket);

    const int maxClients_;
    const int maxPerAddress_;
    const int maxUngreetedPerAddress_;
    const int maxUngreeted_;
    std::mutex mutex_;
    std::unordered_map<std::string, PerAddress> addresses_;
    int clients_ = 0;
    int ungreeted_ = 0;
};

}  // namespace trelline::server

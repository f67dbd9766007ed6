#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace trelline::server {

class Session;

using Clock = std::chrono::steady_clock;

// A place in a room. An inactive seat belongs to a player whose connection went (or who left
// meaning to come back); it keeps its number until `inactiveUntil`. An active seat's session is
// alive: a session leaves its seat (under the room's mutex) before it ends.
struct Seat {
    int number = 0;
    Session* session = nullptr;
    std::string userName;
    std::string userId;
    bool active = true;
    Clock::time_point inactiveUntil{};
};

// One room. Its settings are fixed at creation. `seats` changes only with both the lobby's mutex
// and `mutex` held; relaying events reads it with `mutex` alone, so relays never wait for
// matchmaking in other rooms.
struct Room {
    std::string name;
    std::uint64_t sequence = 0;  // creation order within the server, for oldest-first matching
    std::uint8_t maxPlayers = 2;
    bool isVisible = true;
    bool isOpen = true;
    bool suppressRoomEvents = false;
    bool publishUserId = false;
    int playerTtlMs = 0;
    int emptyRoomTtlMs = 0;
    std::weak_ptr<Session> creator;

    std::mutex mutex;
    std::vector<Seat> seats;  // ascending numbers
    int nextNumber = 1;
    Clock::time_point emptyUntil{};  // with no active seat: when the room may go

    [[nodiscard]] int activeCount() const {
        int n = 0;
        for (const auto& s : seats) n += s.active ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::vector<std::int32_t> activeNumbers() const {
        std::vector<std::int32_t> numbers;
        for (const auto& s : seats)
            if (s.active) numbers.push_back(s.number);
        return numbers;
    }
    // Open to a random join: open, visible, a free seat and somebody waiting in it.
    [[nodiscard]] bool isJoinable() const {
        return isOpen && isVisible && seats.size() < maxPlayers && activeCount() > 0;
    }
};

}  // namespace trelline::server

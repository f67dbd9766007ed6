#pragma once
// A trelline-server process that the room client is pointed at for one test, and the client's
// state brought to a known point before a test relies on it. The client's answers come over real
// sockets, so waiting for one is bounded by real time (10 s), never assumed.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NetworkManager.h"
#include "trelline/photon/ServerUrl.h"

#ifdef TRELLINE_SERVER
#include "server_process.h"
#endif

namespace screentest {

// Runs `pass` until `done`, for at most 10 s of real time; false when time ran out.
inline bool passUntil(const std::function<bool()>& done, const std::function<void()>& pass) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Network passes with no screen until the client is in `wanted`.
inline bool networkPassesUntil(State wanted) {
    NetworkManager* network = NetworkManager::getInstance();
    return passUntil([network, wanted] { return network->getState() == wanted; },
                     [network] { network->update(); });
}

// Disconnects whatever an earlier test left (state 8), then connects to the address in force and
// waits for the answer: with the refusing port that is state 7, a client that does nothing until
// it is asked to connect again. A client that has never connected connects by itself on its first
// pass, and when that attempt is refused quickly its refusal comes in the same pass as the
// disconnection, so state 8 is never seen: the client is at rest in either state.
inline bool refuseConnection() {
    NetworkManager* network = NetworkManager::getInstance();
    network->disconnect();
    network->update();  // a client already at rest answers the disconnection in this pass
    const bool atRest = passUntil(
        [network] {
            const State state = network->getState();
            return state == DISCONNECTED || state == DISCONNECTING;
        },
        [network] { network->update(); });
    if (!atRest) return false;
    network->connect();
    return networkPassesUntil(DISCONNECTING);
}

#ifdef TRELLINE_SERVER
class LiveServer {
  public:
    LiveServer() : process_(std::vector<std::string>{"--verbose"}) {
        trelline::photon::setServerUrl(process_.url());
    }
    // Leaves the client disconnected (state 8) and pointed back at the address it had.
    ~LiveServer() {
        NetworkManager::getInstance()->disconnect();
        networkPassesUntil(DISCONNECTED);
        trelline::photon::setServerUrl("");
    }
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // How many lines of the server's log contain `text` so far.
    [[nodiscard]] int count(const std::string& text) {
        const std::string log = process_.log();
        int found = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    }
    // Connections the server has accepted so far.
    [[nodiscard]] int connections() { return count(" connected from "); }
    // Connections accepted once at least `expected` have been logged, or when the limit is up:
    // the server's log reaches the test through a pipe, a little behind what its clients see.
    [[nodiscard]] int connectionsOnce(int expected,
                                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (connections() < expected && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return connections();
    }
    [[nodiscard]] server_test::ServerProcess& process() { return process_; }

  private:
    server_test::ServerProcess process_;
};
#endif

}  // namespace screentest

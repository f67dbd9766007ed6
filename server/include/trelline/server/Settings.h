#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trelline::server {

// Receives each finished log line (no newline). Called from the server's threads, one line at a
// time; must not call back into the server.
using LogSink = std::function<void(const std::string& line)>;

// Everything the room server can be told. The limits protect the server from any one client:
// a client that breaks one is refused or dropped, the others carry on.
struct Settings {
    std::string address = "127.0.0.1";
    std::uint16_t port = 9090;  // 0: the system picks a free port; Server::start returns it
    int threads = 0;            // I/O threads; 0: defaultThreads()

    // The application id clients must present. Empty: any id is accepted (clients of different
    // ids still never meet). Never written to the log.
    std::string appId;
    std::vector<std::string> regions = {"local"};
    std::string cluster = "default";

    std::size_t maxMessageBytes = 8192;  // a larger frame drops the client
    double messagesPerSecond = 200;      // sustained rate per client, of frames of any kind
    double messageBurst = 400;           // short bursts above the rate
    int maxClients = 20000;              // greeted clients: counted from an accepted Hello
    // Connections from one address (IPv4 address, IPv6 /64) at once, greeted or not, and how
    // many of them may be still in their opening handshake or before their Hello. Past either a
    // new connection from that address is closed at once.
    int maxClientsPerAddress = 64;
    int maxUngreetedPerAddress = 16;
    int maxRooms = 20000;
    int maxRoomsPerClient = 4;   // rooms created by one connection that still exist
    int maxPlayersPerRoom = 16;  // caps a room's requested size; 0 asks for this size
    int maxPlayerTtlMs = 60'000;
    int maxEmptyRoomTtlMs = 60'000;
    std::size_t maxQueuedBytesPerClient =
        256 * 1024;               // past half of it unreliable events are dropped
    int helloTimeoutMs = 10'000;  // handshake to hello, and region list to region choice
    int idleTimeoutMs = 30'000;   // silence (answered pings included) before a client is dropped
    int statsIntervalMs = 200;    // the player counts go out at most this often

    // A folder whose files (the browser version of the game) are also served over HTTP, on
    // `address`:`webPort` (0: any free port; Server::webPort returns it). Empty: none.
    std::string webRoot;
    std::uint16_t webPort = 8080;

    // Both set: connections speak TLS (wss://) with this PEM certificate chain and private key;
    // Server::start throws when either cannot be used, it never falls back to plain ws://.
    // Both empty: plain ws://.
    std::string tlsCertFile;
    std::string tlsKeyFile;

    bool verbose = false;  // also log connections and room changes
    LogSink log;           // empty: standard error
};

// The I/O threads of a server whose settings say 0: one per CPU this process may run on (its
// affinity, so a container's or taskset's share), at most 64.
int defaultThreads();

}  // namespace trelline::server

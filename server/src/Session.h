#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Log.h"
#include "TokenBucket.h"
#include "trelline/server/Settings.h"
#include "trelline/wire/Codec.h"

namespace trelline::server {

class Lobby;
struct Room;

using Frame = std::shared_ptr<const wire::Bytes>;

// Counts the sessions alive, so the server can refuse connections past its limit and wait for
// all of them to go when it stops.
class SessionRegistry {
  public:
    void add(std::uint64_t id, const std::weak_ptr<class Session>& session);
    void remove(std::uint64_t id);
    [[nodiscard]] int count();
    // Every session still alive.
    [[nodiscard]] std::vector<std::shared_ptr<class Session>> all();
    // Waits until no session is alive or the time is up; true when none is left.
    bool waitUntilEmpty(std::chrono::milliseconds limit);

  private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::unordered_map<std::uint64_t, std::weak_ptr<class Session>> sessions_;
};

// One client connection: the WebSocket, its reading loop, its outgoing queue and its stage of the
// conversation. Everything but deliver() and shutdown() runs on the session's I/O thread.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(boost::asio::ip::tcp::socket socket, std::uint64_t id, Lobby& lobby,
            SessionRegistry& registry, const Settings& settings, Log& log);
    ~Session();

    void start();
    // Queues a frame for this client; any thread. An unreliable frame is dropped while the queue
    // is half full; a client whose queue overflows is dropped.
    void deliver(const Frame& frame, bool reliable);
    // Closes the connection because the server stops; any thread.
    void shutdown();

    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] std::string label() const { return "client #" + std::to_string(id_); }

    // Fixed once the client has chosen its region.
    std::string scopeKey;
    std::string userName;
    std::string userId;
    std::string region;
    // The room the client is in: written only by the lobby on this session's I/O thread.
    std::shared_ptr<Room> room;
    int playerNumber = 0;
    // Rooms created by this connection that still exist; guarded by the lobby's mutex.
    int roomsAlive = 0;

  private:
    enum class Stage { handshake, hello, region, ready, closing };

    void onRequest(boost::beast::error_code ec);
    void onAccepted(boost::beast::error_code ec);
    void read();
    void onRead(boost::beast::error_code ec);
    void handle(const wire::ClientMessage& message);
    void onHello(const wire::Hello& hello);
    void onSelectRegion(const wire::SelectRegion& request);
    void refuse(std::int32_t code, const std::string& text, const std::string& logLine);
    void sendNow(const wire::ServerMessage& message);
    void fault(const std::string& reason, boost::beast::websocket::close_code code, bool flush);
    void closeAfter(boost::beast::websocket::close_code code, const std::string& reason,
                    bool flush);
    void startClose();
    void writeFront();
    void onWritten(boost::beast::error_code ec);
    void ended(boost::beast::error_code ec);
    void leaveLobby();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::asio::steady_timer helloTimer_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    const std::uint64_t id_;
    Lobby& lobby_;
    SessionRegistry& registry_;
    const Settings& settings_;
    Log& log_;
    TokenBucket bucket_;
    std::string remote_;
    std::string host_;

    // Strand only.
    Stage stage_ = Stage::handshake;
    bool inLobby_ = false;
    bool ended_ = false;
    boost::beast::websocket::close_reason closeReason_;

    // Outgoing queue: any thread, under outMutex_.
    std::mutex outMutex_;
    std::deque<Frame> outbox_;
    std::size_t outBytes_ = 0;
    bool writing_ = false;
    bool closeRequested_ = false;
    bool closeStarted_ = false;
    bool overflowed_ = false;
};

}  // namespace trelline::server

#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Log.h"
#include "Session.h"

namespace trelline::server {

class Handshake;

// The handshakes under way, so a stopping server can cancel them. The accepting thread only.
class HandshakeSet {
  public:
    void add(std::uint64_t id, const std::weak_ptr<Handshake>& handshake) {
        handshakes_[id] = handshake;
    }
    void remove(std::uint64_t id) { handshakes_.erase(id); }
    void cancelAll();

  private:
    std::unordered_map<std::uint64_t, std::weak_ptr<Handshake>> handshakes_;
};

// The opening of one connection, on the accepting thread: the HTTP upgrade request, then the
// WebSocket handshake. Once the WebSocket is open, the socket goes to the session's event loop
// and this object ends.
class Handshake : public std::enable_shared_from_this<Handshake> {
  public:
    Handshake(boost::asio::ip::tcp::socket socket, std::shared_ptr<Session> session,
              HandshakeSet& set, Log& log);
    ~Handshake();

    void start();
    // Closes the socket: the pending step fails and the connection ends without a log line.
    void cancel();

  private:
    void onRequest(boost::beast::error_code ec);
    void onAccepted(boost::beast::error_code ec);
    void failed(boost::beast::error_code ec);

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    std::shared_ptr<Session> session_;
    HandshakeSet& set_;
    Log& log_;
    bool cancelled_ = false;
};

}  // namespace trelline::server

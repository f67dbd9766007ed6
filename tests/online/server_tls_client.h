#pragma once
// A bare client over wss://, for the server's encrypted connections: the TLS handshake verified
// against the authority a test trusts and the host name asked for, then the same WebSocket as
// RawClient's.
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include <string>

#include "server_raw_client.h"

namespace server_test {

using TlsWebSocket =
    boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

// A client's trust: the certificates of `authorityFile` and nothing else.
inline boost::asio::ssl::context trusting(const std::string& authorityFile) {
    boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
    tls.load_verify_file(authorityFile);
    tls.set_verify_mode(boost::asio::ssl::verify_peer);
    return tls;
}

class TlsRawClient : public BasicRawClient<TlsWebSocket> {
  public:
    // Connects to the server on loopback and checks its certificate for `host` (the server has
    // one certificate, so no name is sent ahead); ok() tells whether TLS and WebSocket both
    // opened, tlsError() why TLS did not.
    TlsRawClient(std::uint16_t port, boost::asio::ssl::context& tls,
                 const std::string& host = "127.0.0.1")
        : BasicRawClient(tls) {
        namespace net = boost::asio;
        boost::system::error_code ec;
        auto& stream = ws_.next_layer();
        stream.set_verify_callback(net::ssl::host_name_verification(host));
        boost::beast::get_lowest_layer(ws_).connect(
            net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
        if (ec) tlsError_ = ec.message();
        if (!ec) ws_.handshake(host + ":" + std::to_string(port), "/", ec);
        ws_.binary(true);
        ok_ = !ec;
    }

    [[nodiscard]] const std::string& tlsError() const { return tlsError_; }

  private:
    std::string tlsError_;
};

}  // namespace server_test

// The TLS module: wss:// links for the room client, in a library of its own so that a program
// maps OpenSSL only once it opens a wss:// link. Built with hidden symbols and bound to its own
// copies of everything (-Bsymbolic); it exports only the two C entry points at the end, and its
// asio objects never leave it (TlsModuleInterface.h).
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <exception>
#include <memory>
#include <string>

#include "LinkOver.h"
#include "TlsModuleInterface.h"

namespace ExitGames::LoadBalancing::detail {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace ssl = net::ssl;

bool isIpAddress(const std::string& host) {
    beast::error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

// What wss:// links trust: the system's certificate store (OpenSSL's default paths, which also
// honour $SSL_CERT_FILE and $SSL_CERT_DIR), TLS 1.2 or newer, the peer always verified.
std::unique_ptr<ssl::context> makeTlsContext() {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    beast::error_code ignored;  // with no store, every certificate fails to verify, as it should
    context->set_default_verify_paths(ignored);
    context->set_verify_mode(ssl::verify_peer);
    return context;
}

// TLS under the WebSocket, for LinkOver.
struct TlsLayer {
    static constexpr bool kSecure = true;
    using Stream = beast::ssl_stream<beast::tcp_stream>;
    using WebSocket = beast::websocket::stream<Stream>;

    // Binds the TLS session to the host the URL names: SNI for a host name (an address is never
    // sent as SNI), and the certificate must name that host name or IP address. False when
    // OpenSSL refuses the name.
    static bool bindToHost(Stream& stream, const std::string& host) {
        SSL* session = stream.native_handle();
        X509_VERIFY_PARAM* param = SSL_get0_param(session);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (isIpAddress(host)) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
        // SSL_set_tlsext_host_name, spelled out: the macro casts in the C way.
        return SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                        const_cast<char*>(host.c_str())) == 1 &&
               X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
    }

    template <class Handler>
    static void handshake(Stream& stream, Handler&& done) {
        stream.async_handshake(ssl::stream_base::client, std::forward<Handler>(done));
    }

    // Why a TLS handshake failed, in words: the certificate check's verdict when that was the
    // cause.
    static std::string failure(Stream& stream, const beast::error_code& ec,
                               const std::string& host) {
        const long verdict = SSL_get_verify_result(stream.native_handle());
        if (verdict == X509_V_OK) return "TLS handshake failed: " + ec.message();
        std::string text = std::string("TLS handshake failed: certificate verify failed: ") +
                           X509_verify_cert_error_string(verdict);
        if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH)
            text += " (the certificate is not for " + host + ")";
        return text;
    }
};

// One connection's wss:// links: one TLS context (the trust store is read once) and the I/O
// context they all run on, polled by the connection.
class TlsLinksOnOwnContext final : public TlsLinks {
  public:
    TlsLinksOnOwnContext() : tls_(makeTlsContext()) {}

    std::shared_ptr<Link> makeLink(std::deque<TransportEvent>& events,
                                   const trelline::photon::ParsedServerUrl& url,
                                   const std::string& where) override {
        return std::make_shared<LinkOver<TlsLayer>>(ioc_, events, url, where, *tls_);
    }

    void poll() override {
        ioc_.poll();
        ioc_.restart();
    }

  private:
    std::unique_ptr<ssl::context> tls_;
    // Destroyed first, with the handlers still queued in it and the links they hold, while the
    // TLS context those links were made with is still there.
    net::io_context ioc_{1};
};

}  // namespace
}  // namespace ExitGames::LoadBalancing::detail

namespace detail = ExitGames::LoadBalancing::detail;

extern "C" __attribute__((visibility("default"))) int trelline_tls_interface() {
    return detail::kTlsModuleInterface;
}

// No exception leaves the module: the caller may not share its type information.
extern "C" __attribute__((visibility("default"))) detail::TlsLinks* trelline_tls_make_links(
    std::string& error) {
    try {
        return new detail::TlsLinksOnOwnContext();
    } catch (const std::exception& e) {
        error = std::string("cannot set up TLS: ") + e.what();
    } catch (...) {
        error = "cannot set up TLS";
    }
    return nullptr;
}

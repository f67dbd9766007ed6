#pragma once

#include <memory>
#include <string>

#include "trelline/server/TlsSupport.h"

struct ssl_ctx_st;

namespace trelline::server {

// The server's certificate chain and private key (PEM files) in an OpenSSL context. TLS 1.2 and
// later, no renegotiation, no session tickets (a room server's connections are long and few per
// client; nothing is gained by resuming).
class OpenSslContext final : public TlsContext {
  public:
    // Throws std::runtime_error naming the file and what is wrong with it: missing, unreadable,
    // not PEM, or a key that does not belong to the certificate.
    OpenSslContext(const std::string& certificateFile, const std::string& keyFile);
    ~OpenSslContext() override;
    OpenSslContext(const OpenSslContext&) = delete;
    OpenSslContext& operator=(const OpenSslContext&) = delete;

    [[nodiscard]] std::unique_ptr<TlsChannel> newChannel() const override;

  private:
    ssl_ctx_st* context_ = nullptr;
};

}  // namespace trelline::server

#pragma once

#include <string>

struct ssl_ctx_st;

namespace trelline::server {

// The server's certificate chain and private key (PEM files), loaded once at start; every
// encrypted connection is made from it. TLS 1.2 and later, no renegotiation, no session tickets
// (a room server's connections are long and few per client; nothing is gained by resuming).
class TlsContext {
  public:
    // Throws std::runtime_error naming the file and what is wrong with it: missing, unreadable,
    // not PEM, or a key that does not belong to the certificate.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    [[nodiscard]] ssl_ctx_st* get() const { return context_; }

    // What the constructor would throw for these files, or empty when they are good.
    [[nodiscard]] static std::string problemWith(const std::string& certificateFile,
                                                 const std::string& keyFile);

  private:
    ssl_ctx_st* context_ = nullptr;
};

}  // namespace trelline::server

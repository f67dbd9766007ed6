#pragma once
// The room server's TLS on OpenSSL: a program that serves wss:// makes one and hands it to its
// Server (and to parseCommandLine, which checks the certificate files before anything starts).
#include "trelline/server/TlsSupport.h"

namespace trelline::server {

class OpenSslTls final : public TlsSupport {
  public:
    [[nodiscard]] std::unique_ptr<TlsContext> load(const std::string& certificateFile,
                                                   const std::string& keyFile) const override;
};

}  // namespace trelline::server

/*
 * Implements TLS loading by building an OpenSslContext from both files; its exceptions reach the
 * caller, so no half-loaded context is returned.
 */
#include "trelline/server/OpenSslTls.h"

#include "OpenSslContext.h"

namespace trelline::server {

std::unique_ptr<TlsContext> OpenSslTls::load(const std::string& certificateFile,
                                             const std::string& keyFile) const {
    return std::make_unique<OpenSslContext>(certificateFile, keyFile);
}

}  // namespace trelline::server

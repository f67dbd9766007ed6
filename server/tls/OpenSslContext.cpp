#include "OpenSslContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "OpenSslChannel.h"

namespace trelline::server {

namespace {

// OpenSSL's last failure was that a key does not fit its certificate.
bool keyMismatched() {
    return ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
}

// The reason OpenSSL gives for its last failure, and its queue emptied.
std::string lastSslError() {
    const unsigned long code = ERR_peek_last_error();
    std::string reason;
    if (const char* text = ERR_reason_error_string(code); text != nullptr) reason = text;
    ERR_clear_error();
    return reason.empty() ? "unknown reason" : reason;
}

// Opening the file first gives a missing or unreadable file its own plain message.
void mustBeReadable(const std::string& file, const char* what) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error(std::string("cannot read the TLS ") + what + " " + file + ": " +
                                 std::strerror(errno));
    std::fclose(f);
}

}  // namespace

OpenSslContext::OpenSslContext(const std::string& certificateFile, const std::string& keyFile) {
    mustBeReadable(certificateFile, "certificate");
    mustBeReadable(keyFile, "key");
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr)
        throw std::runtime_error("cannot make a TLS context: " + lastSslError());
    try {
        SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
        SSL_CTX_set_options(
            context_, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET | SSL_OP_CIPHER_SERVER_PREFERENCE);
        SSL_CTX_set_num_tickets(context_, 0);
        SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_OFF);
        // An idle connection holds no buffers of its own.
        SSL_CTX_set_mode(context_, SSL_MODE_RELEASE_BUFFERS);
        if (SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1)
            throw std::runtime_error("the TLS certificate " + certificateFile +
                                     " is not a PEM certificate (" + lastSslError() + ")");
        // Loading the key also checks that it fits the certificate.
        if (SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(context_) != 1) {
            if (!keyMismatched())
                throw std::runtime_error("the TLS key " + keyFile + " is not a PEM private key (" +
                                         lastSslError() + ")");
            throw std::runtime_error("the TLS key " + keyFile +
                                     " does not belong to the certificate " + certificateFile +
                                     " (" + lastSslError() + ")");
        }
    } catch (...) {
        SSL_CTX_free(context_);
        throw;
    }
}

OpenSslContext::~OpenSslContext() {
    SSL_CTX_free(context_);
}

std::unique_ptr<TlsChannel> OpenSslContext::newChannel() const {
    return std::make_unique<OpenSslChannel>(context_);
}

}  // namespace trelline::server

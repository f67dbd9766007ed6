#include "OpenSslChannel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>

namespace trelline::server {

namespace {

// Past this many bytes already sent, the output buffer is moved down before it grows.
constexpr std::size_t kCompactAfter = 64 * 1024;

int clampedSize(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace

OpenSslChannel::OpenSslChannel(ssl_ctx_st* context)
    : ssl_(SSL_new(context)), cipherIn_(BIO_new(BIO_s_mem())), cipherOut_(BIO_new(BIO_s_mem())) {
    if (ssl_ == nullptr || cipherIn_ == nullptr || cipherOut_ == nullptr) {
        BIO_free(cipherIn_);
        BIO_free(cipherOut_);
        SSL_free(ssl_);
        throw std::bad_alloc();
    }
    // An empty input buffer means "more is to come", not the end of the stream.
    BIO_set_mem_eof_return(cipherIn_, -1);
    SSL_set_bio(ssl_, cipherIn_, cipherOut_);
    SSL_set_accept_state(ssl_);
}

OpenSslChannel::~OpenSslChannel() {
    SSL_free(ssl_);  // and both buffers with it
}

void OpenSslChannel::receive(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const int n = BIO_write(cipherIn_, data, clampedSize(size));
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::size_t OpenSslChannel::read(std::uint8_t* out, std::size_t capacity) {
    std::size_t got = 0;
    while (failure_.empty() && !peerClosed_ && got < capacity) {
        ERR_clear_error();
        const int n = SSL_read(ssl_, out + got, clampedSize(capacity - got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        fail(n);
        break;
    }
    // The handshake's answers, alerts and replies to key updates come out of reading.
    takeOutput();
    return got;
}

bool OpenSslChannel::write(std::span<const std::uint8_t> plaintext) {
    while (failure_.empty() && !plaintext.empty()) {
        ERR_clear_error();
        const int n = SSL_write(ssl_, plaintext.data(), clampedSize(plaintext.size()));
        if (n <= 0) {
            fail(n);
            break;
        }
        plaintext = plaintext.subspan(static_cast<std::size_t>(n));
    }
    takeOutput();
    return failure_.empty();
}

void OpenSslChannel::close() {
    if (failure_.empty() && handshakeDone()) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
    }
    takeOutput();
}

bool OpenSslChannel::handshakeDone() const {
    return SSL_is_init_finished(ssl_) == 1;
}

void OpenSslChannel::consumeOutput(std::size_t n) {
    head_ += n;
    if (head_ >= output_.size()) {
        output_.clear();
        head_ = 0;
    }
}

void OpenSslChannel::takeOutput() {
    const std::size_t pending = BIO_ctrl_pending(cipherOut_);
    if (pending == 0) return;
    if (head_ > kCompactAfter && head_ * 2 > output_.size()) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    const std::size_t at = output_.size();
    output_.resize(at + pending);
    const int n = BIO_read(cipherOut_, output_.data() + at, clampedSize(pending));
    output_.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
}

// After a call that returned `result` <= 0: more input wanted (nothing to do), the peer's
// close_notify, or a failure with its reason.
void OpenSslChannel::fail(int result) {
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
    if (error == SSL_ERROR_ZERO_RETURN) {
        peerClosed_ = true;
        return;
    }
    const unsigned long code = ERR_peek_last_error();
    plainHttp_ = ERR_GET_REASON(code) == SSL_R_HTTP_REQUEST;
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    failure_ = reason != nullptr ? reason : "TLS error " + std::to_string(error);
    ERR_clear_error();
}

}  // namespace trelline::server

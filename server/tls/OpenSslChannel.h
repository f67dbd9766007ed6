#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "trelline/server/TlsSupport.h"

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace trelline::server {

// One connection's TLS (TlsChannel) with OpenSSL, on two memory BIOs.
class OpenSslChannel final : public TlsChannel {
  public:
    explicit OpenSslChannel(ssl_ctx_st* context);
    ~OpenSslChannel() override;
    OpenSslChannel(const OpenSslChannel&) = delete;
    OpenSslChannel& operator=(const OpenSslChannel&) = delete;

    // Ciphertext received from the socket.
    void receive(const std::uint8_t* data, std::size_t size) override;
    // Advances the handshake and decrypts what has come into out[0, capacity); returns the
    // plaintext bytes written, 0 when no more is ready (or the channel failed or was closed).
    std::size_t read(std::uint8_t* out, std::size_t capacity) override;
    // Encrypts plaintext (the handshake must be done); false when the channel has failed.
    bool write(std::span<const std::uint8_t> plaintext) override;
    // Our close_notify: the last thing sent.
    void close() override;

    // Ciphertext waiting for the socket, and how much of it the socket took.
    [[nodiscard]] bool hasOutput() const override { return head_ < output_.size(); }
    [[nodiscard]] std::span<const std::uint8_t> output() const override {
        return {output_.data() + head_, output_.size() - head_};
    }
    void consumeOutput(std::size_t n) override;

    [[nodiscard]] bool handshakeDone() const override;
    // The peer sent its close_notify.
    [[nodiscard]] bool peerClosed() const override { return peerClosed_; }
    // A TLS error (the peer's alert, a bad record, a failed handshake): the reason, else empty.
    [[nodiscard]] const std::string& failure() const override { return failure_; }
    // The failure was a plain HTTP request where TLS was expected.
    [[nodiscard]] bool plainHttpReceived() const override { return plainHttp_; }

  private:
    void takeOutput();
    void fail(int result);

    ssl_st* ssl_ = nullptr;
    bio_st* cipherIn_ = nullptr;   // ciphertext from the socket; owned by ssl_
    bio_st* cipherOut_ = nullptr;  // ciphertext for the socket; owned by ssl_
    std::vector<std::uint8_t> output_;
    std::size_t head_ = 0;
    bool peerClosed_ = false;
    bool plainHttp_ = false;
    std::string failure_;
};

}  // namespace trelline::server

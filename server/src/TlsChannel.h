#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace trelline::server {

// One connection's TLS, server side, on memory buffers: the session reads the socket and hands
// the ciphertext in, takes plaintext out; hands plaintext in and sends the ciphertext that comes
// out. So the socket stays the session's own (the same reads and writes as a plain connection,
// driven by the same event loop), and the channel never blocks or waits for the socket: what the
// socket does not take waits here, and nothing is encrypted while it does.
//
// Not thread-safe: the session calls it under its output mutex only.
class TlsChannel {
  public:
    explicit TlsChannel(ssl_ctx_st* context);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Ciphertext received from the socket.
    void receive(const std::uint8_t* data, std::size_t size);
    // Advances the handshake and decrypts what has come into out[0, capacity); returns the
    // plaintext bytes written, 0 when no more is ready (or the channel failed or was closed).
    std::size_t read(std::uint8_t* out, std::size_t capacity);
    // Encrypts plaintext (the handshake must be done); false when the channel has failed.
    bool write(std::span<const std::uint8_t> plaintext);
    // Our close_notify: the last thing sent.
    void close();

    // Ciphertext waiting for the socket, and how much of it the socket took.
    [[nodiscard]] bool hasOutput() const { return head_ < output_.size(); }
    [[nodiscard]] std::span<const std::uint8_t> output() const {
        return {output_.data() + head_, output_.size() - head_};
    }
    void consumeOutput(std::size_t n);

    [[nodiscard]] bool handshakeDone() const;
    // The peer sent its close_notify.
    [[nodiscard]] bool peerClosed() const { return peerClosed_; }
    // A TLS error (the peer's alert, a bad record, a failed handshake): the reason, else empty.
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // The failure was a plain HTTP request where TLS was expected.
    [[nodiscard]] bool plainHttpReceived() const { return plainHttp_; }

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

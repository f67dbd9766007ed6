#pragma once
// What the room server needs from a TLS implementation. The implementation lives in a library of
// its own (trelline_server_tls, on OpenSSL), which a program that serves wss:// links and hands
// to its Server; a server without one never loads a TLS library, and refuses settings that name
// a certificate. Plain connections never go through this interface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace trelline::server {

// One connection's TLS, server side, on memory buffers: the session reads the socket and hands
// the ciphertext in, takes plaintext out; hands plaintext in and sends the ciphertext that comes
// out. So the socket stays the session's own (the same reads and writes as a plain connection,
// driven by the same event loop), and the channel never blocks or waits for the socket: what the
// socket does not take waits here, and nothing is encrypted while it does.
//
// Need not be thread-safe: the session calls it under its output mutex only.
class TlsChannel {
  public:
    virtual ~TlsChannel() = default;

    // Ciphertext received from the socket.
    virtual void receive(const std::uint8_t* data, std::size_t size) = 0;
    // Advances the handshake and decrypts what has come into out[0, capacity); returns the
    // plaintext bytes written, 0 when no more is ready (or the channel failed or was closed).
    virtual std::size_t read(std::uint8_t* out, std::size_t capacity) = 0;
    // Encrypts plaintext (the handshake must be done); false when the channel has failed.
    virtual bool write(std::span<const std::uint8_t> plaintext) = 0;
    // Our close_notify: the last thing sent.
    virtual void close() = 0;

    // Ciphertext waiting for the socket, and how much of it the socket took.
    [[nodiscard]] virtual bool hasOutput() const = 0;
    [[nodiscard]] virtual std::span<const std::uint8_t> output() const = 0;
    virtual void consumeOutput(std::size_t n) = 0;

    [[nodiscard]] virtual bool handshakeDone() const = 0;
    // The peer sent its close_notify.
    [[nodiscard]] virtual bool peerClosed() const = 0;
    // A TLS error (the peer's alert, a bad record, a failed handshake): the reason, else empty.
    [[nodiscard]] virtual const std::string& failure() const = 0;
    // The failure was a plain HTTP request where TLS was expected.
    [[nodiscard]] virtual bool plainHttpReceived() const = 0;
};

// The server's certificate chain and private key, loaded once at start; every encrypted
// connection is made from it, on any I/O thread.
class TlsContext {
  public:
    virtual ~TlsContext() = default;
    [[nodiscard]] virtual std::unique_ptr<TlsChannel> newChannel() const = 0;
};

// A TLS implementation: loads certificates into contexts.
class TlsSupport {
  public:
    virtual ~TlsSupport() = default;
    // The PEM certificate chain and private key in these files, ready to serve. Throws
    // std::runtime_error naming the file and what is wrong with it: missing, unreadable, not
    // PEM, or a key that does not belong to the certificate.
    [[nodiscard]] virtual std::unique_ptr<TlsContext> load(const std::string& certificateFile,
                                                           const std::string& keyFile) const = 0;
};

}  // namespace trelline::server

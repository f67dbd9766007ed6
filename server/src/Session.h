#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ConnectionLimits.h"
#include "EventLoop.h"
#include "Log.h"
#include "Outbox.h"
#include "TokenBucket.h"
#include "WebSocketFrames.h"
#include "trelline/server/Settings.h"
#include "trelline/server/TlsSupport.h"
#include "trelline/wire/Codec.h"

namespace trelline::server {

class Lobby;
struct Room;

// The sessions alive, so a stopping server can close them and wait for all of them to go.
class SessionRegistry {
  public:
    void add(std::uint64_t id, const std::weak_ptr<class Session>& session);
    void remove(std::uint64_t id);
    // Every session still alive.
    [[nodiscard]] std::vector<std::shared_ptr<class Session>> all();
    // Waits until no session is alive or the time is up; true when none is left.
    bool waitUntilEmpty(std::chrono::milliseconds limit);

  private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::unordered_map<std::uint64_t, std::weak_ptr<class Session>> sessions_;
};

// One client connection from its TCP accept: the opening handshake, the reading of its frames,
// its outgoing frames and its stage of the conversation. It lives on one event loop (its home);
// everything but deliver(), flush(), attach() and shutdown() runs there.
//
// Outgoing frames are queued under a mutex and written at the end of the turn of whichever loop
// queued them: a relay is written by the thread that read it, with every other frame queued for
// the same client in that turn, in one send. Only when the socket cannot take everything does the
// home loop wait for it to drain. An encrypted connection's TLS sits between the socket and the
// frames (TlsChannel), used under the same mutex by the reading and the writing side.
class Session final : public std::enable_shared_from_this<Session>,
                      public EventLoop::Member,
                      public EventLoop::Flushable {
  public:
    Session(std::uint64_t id, EventLoop& home, Lobby& lobby, SessionRegistry& registry,
            const Settings& settings, Log& log, std::string remote);
    ~Session();

    // The accepted socket (the session owns it from now on) and the connection's place in the
    // server's limits. Called once, on the accepting thread; the session starts on its home
    // loop, with the opening handshake.
    // `tls`: the connection speaks TLS, made from that context; it outlives the session.
    void attach(int fd, ConnectionLimits::Ticket ticket, const TlsContext* tls = nullptr);
    // Queues one message for this client; any thread, also with the lobby's locks held. An
    // unreliable message is dropped while more than half the queue limit waits; a client whose
    // queue would overflow is dropped.
    void deliver(std::span<const std::uint8_t> message, bool reliable);
    // Closes the connection because the server stops; any thread.
    void shutdown();

    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] std::string label() const { return "client #" + std::to_string(id_); }
    [[nodiscard]] const std::string& remote() const { return remote_; }

    // Fixed once the client has chosen its region.
    std::string scopeKey;
    std::string userName;
    std::string userId;
    std::string region;
    // The room the client is in: written only by the lobby on this session's loop.
    std::shared_ptr<Room> room;
    int playerNumber = 0;
    // Rooms created by this connection that still exist; guarded by the lobby's mutex.
    int roomsAlive = 0;

  private:
    enum class Stage { handshake, hello, region, ready, closing };

    void onReady(std::uint32_t events) override;
    void onSweep(Clock::time_point now) override;
    void flush() override;

    void start();
    void readAvailable();
    void readEncrypted();
    void decryptReceived();
    void tlsFailed(const std::string& failure, bool plainHttp);
    void noteReceived();
    // Sizes `buffer` for what is kept of an incomplete piece (copied to its front) and the rest
    // of it; returns the bytes kept.
    std::size_t prepareInput(std::vector<std::uint8_t>& buffer);
    // buffer[0, size) is the kept piece and what came after it: takes what is complete, keeps
    // the rest.
    void takeBuffered(std::vector<std::uint8_t>& buffer, std::size_t size);
    // Handles data[0, size) as the stage wants it (the upgrade request, or frames); returns the
    // bytes taken, the rest being the start of something not yet complete.
    std::size_t takeInput(std::uint8_t* data, std::size_t size);
    std::size_t readUpgradeRequest(std::uint8_t* data, std::size_t size);
    // Handles the complete pieces of data[0, size); returns the bytes taken (the rest begins an
    // incomplete frame).
    std::size_t processInput(std::uint8_t* data, std::size_t size);
    // Takes a token for every frame read since the last call; a client over its rate is dropped
    // (false), whatever its frames were.
    bool chargeFrames();
    void onMessage(bool text, std::span<const std::uint8_t> payload);
    void onCloseFrame(std::uint16_t code);
    void handle(const wire::ClientMessage& message);
    void onHello(const wire::Hello& hello);
    void onSelectRegion(const wire::SelectRegion& request);
    void refuse(std::int32_t code, const std::string& text, const std::string& logLine);
    void refuseEvent(const std::string& reason);
    void sendNow(const wire::ServerMessage& message);
    void fault(const std::string& reason, std::uint16_t closeCode, bool flush);
    // Starts the closing handshake with our close frame (after the queued frames when `flush`).
    void closeAfter(std::uint16_t closeCode, const std::string& reason, bool flush);
    // A WebSocket violation by the client: logged, then a close frame with `closeCode`.
    void failConnection(std::uint16_t closeCode, boost::system::error_code error);
    // The connection is gone without a closing handshake (or it ended one).
    void lost(const std::string& why);
    void closeSocket();
    void leaveLobby();

    // Outgoing, under outMutex_.
    void queueRaw(std::string_view bytes);
    // Nothing more is sent after what is queued: the stream is shut once it is out.
    void queueEnd();
    void queueControl(ws::Opcode opcode, std::span<const std::uint8_t> payload);
    void queueClose(std::uint16_t closeCode, const std::string& reason, bool flush);
    void scheduleFlush();
    void writeQueued();
    void writeEncrypted();
    void onWritable();

    const std::uint64_t id_;
    EventLoop& loop_;
    Lobby& lobby_;
    SessionRegistry& registry_;
    const Settings& settings_;
    Log& log_;
    const std::string remote_;
    TokenBucket bucket_;
    ws::FrameReader reader_;
    std::uint64_t framesCharged_ = 0;  // frames of reader_ the bucket has been charged for

    int pendingFd_ = -1;  // from attach() until the home loop starts the session
    ConnectionLimits::Ticket ticket_;
    const TlsContext* tlsContext_ = nullptr;

    // Home loop only.
    Stage stage_ = Stage::handshake;
    bool inLobby_ = false;
    bool stopRequested_ = false;  // shutdown() came before the socket did
    bool pingSent_ = false;       // since the client last sent anything
    bool heardFrom_ = false;      // the client has sent at least one byte
    int eventsRefused_ = 0;       // events whose content did not decode
    bool discarding_ = false;     // after a violation: input is dropped until the end
    std::string host_;
    Clock::time_point lastReceived_{};
    Clock::time_point handshakeDeadline_{};
    Clock::time_point helloDeadline_{};
    Clock::time_point closeDeadline_{};
    // The start of a frame not yet complete, or in the handshake stage the request so far.
    std::vector<std::uint8_t> in_;

    // Any thread, under outMutex_. The descriptor is written only on the home loop, under the
    // mutex; other threads use it under the mutex, so it is never closed under their feet.
    std::mutex outMutex_;
    int fd_ = -1;
    Outbox outbox_;
    bool flushScheduled_ = false;
    bool waitingWritable_ = false;  // the socket was full; the home loop watches for room
    bool closeRequested_ = false;   // no more messages are queued
    bool closeQueued_ = false;      // our close frame is queued or sent: nothing may follow it
    bool shutDown_ = false;         // our side of the stream is shut after the close frame
    bool overflowed_ = false;
    // Encrypted connections only, created by start(): the channel is used under outMutex_.
    std::unique_ptr<TlsChannel> tls_;
    bool tlsClosed_ = false;  // our close_notify is made
};

}  // namespace trelline::server

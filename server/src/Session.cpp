#include "Session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "Lobby.h"
#include "WebSocketUpgrade.h"

namespace trelline::server {

namespace codes = ExitGames::LoadBalancing::ErrorCode;
using namespace std::chrono_literals;

namespace {
constexpr std::size_t kMaxIdentityBytes = 128;
constexpr std::size_t kMaxAppFieldBytes = 64;
// The time a closing handshake may take before the socket is closed anyway.
constexpr auto kCloseTimeout = 5s;
// From the TCP accept to the end of the opening handshake (the upgrade request read and answered).
constexpr auto kHandshakeTimeout = 5s;
// Input is read into one buffer per thread of at least this size; a connection keeps only the
// start of a frame not yet complete.
constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kReadRoom = 4096;
// Reads per readiness report; the rest waits a turn, so one client cannot hold the loop.
constexpr int kReadsPerTurn = 4;
// Queued bytes handed to TLS at a time: a few records, so little waits outside the queue.
constexpr std::size_t kEncryptedPiece = 64 * 1024;

// Each I/O thread's input buffers: plaintext (what is taken as frames) and, for encrypted
// connections, the ciphertext read from the socket.
thread_local std::vector<std::uint8_t> tPlaintext;
thread_local std::vector<std::uint8_t> tCiphertext;
}  // namespace

// ---- registry --------------------------------------------------------------------------------

void SessionRegistry::add(std::uint64_t id, const std::weak_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    sessions_.emplace(id, session);
}
void SessionRegistry::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
    if (sessions_.empty()) emptied_.notify_all();
}
std::vector<std::shared_ptr<Session>> SessionRegistry::all() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Session>> list;
    for (auto& [id, weak] : sessions_)
        if (auto s = weak.lock()) list.push_back(std::move(s));
    return list;
}
bool SessionRegistry::waitUntilEmpty(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return emptied_.wait_for(lock, limit, [this] { return sessions_.empty(); });
}

// ---- session ---------------------------------------------------------------------------------

Session::Session(std::uint64_t id, EventLoop& home, Lobby& lobby, SessionRegistry& registry,
                 const Settings& settings, Log& log, std::string remote)
    : id_(id),
      loop_(home),
      lobby_(lobby),
      registry_(registry),
      settings_(settings),
      log_(log),
      remote_(std::move(remote)),
      bucket_(settings.messagesPerSecond, settings.messageBurst),
      reader_(settings.maxMessageBytes) {}

// After a normal end both descriptors are -1 and only the registry entry is left to remove.
// Removing the last one wakes a waiting stop().
Session::~Session() {
    // Only when the server is torn down with the session still open.
    if (pendingFd_ >= 0) ::close(pendingFd_);
    if (fd_ >= 0) ::close(fd_);
    registry_.remove(id_);
}

void Session::attach(int fd, ConnectionLimits::Ticket ticket, const TlsContext* tls) {
    // Held here until the home loop takes it, so it is closed even if that never happens.
    pendingFd_ = fd;
    ticket_ = std::move(ticket);
    tlsContext_ = tls;
    loop_.post([self = shared_from_this()] { self->start(); });
}

void Session::start() {
    const int fd = std::exchange(pendingFd_, -1);
    if (stopRequested_) {
        ::close(fd);
        ticket_.release();
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    const int noDelay = 1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0 ||
        !loop_.watch(fd, this, EPOLLIN)) {
        log_.line(label() + " dropped: cannot watch its socket (" + std::strerror(errno) + ")");
        ::close(fd);
        ticket_.release();
        return;
    }
    {
        std::lock_guard lock(outMutex_);
        fd_ = fd;
        if (tlsContext_ != nullptr) tls_ = tlsContext_->newChannel();
    }
    loop_.adopt(shared_from_this());
    log_.detail(label() + " connected from " + remote_ + (tls_ ? " (TLS)" : ""));
    lastReceived_ = loop_.now();
    handshakeDeadline_ = loop_.now() + kHandshakeTimeout;
}

void Session::shutdown() {
    loop_.post([self = shared_from_this()] {
        if (self->fd_ < 0)
            self->stopRequested_ = true;  // not started yet; it will not
        else if (self->stage_ == Stage::handshake)
            self->closeSocket();  // no WebSocket to close yet
        else
            self->closeAfter(ws::kCloseGoingAway, "server stopping", false);
    });
}

// ---- incoming --------------------------------------------------------------------------------

void Session::onReady(std::uint32_t events) {
    if (fd_ < 0) return;
    if ((events & EPOLLOUT) != 0) onWritable();
    // Hang-ups and errors take the read path too: recv() there returns the end of the stream or
    // the error, and lost() finishes the session.
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && fd_ >= 0) readAvailable();
}

std::size_t Session::prepareInput(std::vector<std::uint8_t>& buffer) {
    const std::size_t kept = in_.size();
    const std::size_t frame =
        stage_ == Stage::handshake ? 0 : ws::FrameReader::frameBytes(in_.data(), kept);
    const std::size_t wanted = std::max({kReadBuffer, kept + kReadRoom, frame});
    if (buffer.size() < wanted) buffer.resize(wanted);
    std::copy(in_.begin(), in_.end(), buffer.begin());
    return kept;
}

void Session::takeBuffered(std::vector<std::uint8_t>& buffer, std::size_t size) {
    in_.clear();
    const std::size_t used = takeInput(buffer.data(), size);
    if (fd_ >= 0 && !discarding_)
        in_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                   buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

void Session::noteReceived() {
    lastReceived_ = loop_.now();
    pingSent_ = false;
    heardFrom_ = true;
}

void Session::readAvailable() {
    if (tls_) return readEncrypted();
    for (int round = 0; round < kReadsPerTurn && fd_ >= 0; ++round) {
        const std::size_t kept = prepareInput(tPlaintext);
        const std::size_t space = tPlaintext.size() - kept;
        const ssize_t n = ::recv(fd_, tPlaintext.data() + kept, space, MSG_DONTWAIT);
        if (n > 0) {
            noteReceived();
            takeBuffered(tPlaintext, kept + static_cast<std::size_t>(n));
            // A short read emptied the socket; the loop reports it again when more comes.
            if (static_cast<std::size_t>(n) < space) return;
            continue;
        }
        if (n == 0) return lost(boost::system::error_code(boost::asio::error::eof).message());
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        return lost(boost::system::error_code(errno, boost::system::system_category()).message());
    }
}

// As a plain read, but the ciphertext goes through the channel, which gives back all the
// plaintext it holds before the next read: nothing waits in it that the socket would not report.
void Session::readEncrypted() {
    if (tCiphertext.size() < kReadBuffer) tCiphertext.resize(kReadBuffer);
    for (int round = 0; round < kReadsPerTurn && fd_ >= 0; ++round) {
        const ssize_t n = ::recv(fd_, tCiphertext.data(), tCiphertext.size(), MSG_DONTWAIT);
        if (n > 0) {
            noteReceived();
            {
                std::lock_guard lock(outMutex_);
                tls_->receive(tCiphertext.data(), static_cast<std::size_t>(n));
            }
            decryptReceived();
            if (static_cast<std::size_t>(n) < tCiphertext.size()) return;
            continue;
        }
        if (n == 0) return lost(boost::system::error_code(boost::asio::error::eof).message());
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        return lost(boost::system::error_code(errno, boost::system::system_category()).message());
    }
}

void Session::decryptReceived() {
    while (fd_ >= 0) {
        const std::size_t kept = prepareInput(tPlaintext);
        std::size_t got = 0;
        std::string failure;
        bool plainHttp = false;
        bool peerClosed = false;
        {
            std::lock_guard lock(outMutex_);
            got = tls_->read(tPlaintext.data() + kept, tPlaintext.size() - kept);
            failure = tls_->failure();
            plainHttp = tls_->plainHttpReceived();
            peerClosed = tls_->peerClosed();
            if (tls_->hasOutput()) scheduleFlush();
        }
        if (got > 0) takeBuffered(tPlaintext, kept + got);
        if (fd_ < 0) return;
        if (!failure.empty()) return tlsFailed(failure, plainHttp);
        if (peerClosed) return lost("the TLS stream was closed");
        if (got == 0) return;
    }
}

// The channel is broken: its alert, if it made one, goes out as the last thing; a plain HTTP
// request gets a plain answer saying what this port speaks.
void Session::tlsFailed(const std::string& failure, bool plainHttp) {
    if (stage_ == Stage::handshake)
        log_.line(label() + " dropped: TLS handshake failed (" + failure + ")");
    else if (stage_ != Stage::closing)
        log_.line(label() + " dropped: TLS error (" + failure + ")");
    {
        std::lock_guard lock(outMutex_);
        const std::string answer = plainHttp ? ws::tlsExpectedAnswer() : std::string();
        const auto last =
            plainHttp ? std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size())
                      : tls_->output();
        if (!last.empty()) {
            // Best effort: the connection closes whether the socket takes it or not.
            [[maybe_unused]] const ssize_t sent =
                ::send(fd_, last.data(), last.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    stage_ = Stage::closing;
    closeSocket();
}

std::size_t Session::takeInput(std::uint8_t* data, std::size_t size) {
    return stage_ == Stage::handshake ? readUpgradeRequest(data, size) : processInput(data, size);
}

std::size_t Session::readUpgradeRequest(std::uint8_t* data, std::size_t size) {
    const ws::Upgrade upgrade =
        ws::readUpgrade(std::string_view(reinterpret_cast<const char*>(data), size));
    switch (upgrade.outcome) {
        case ws::Upgrade::Outcome::incomplete:
            return 0;
        case ws::Upgrade::Outcome::refused:
            if (upgrade.notAnUpgrade)
                log_.line(label() + " dropped: not a WebSocket upgrade request (from " + remote_ +
                          ")");
            else
                log_.line(label() + " dropped: no valid WebSocket handshake (" + upgrade.problem +
                          ")");
            queueRaw(upgrade.response);
            queueEnd();
            return size;
        case ws::Upgrade::Outcome::accepted:
            break;
    }
    queueRaw(upgrade.response);
    host_ = upgrade.host;
    stage_ = Stage::hello;
    helloDeadline_ = loop_.now() + std::chrono::milliseconds(settings_.helloTimeoutMs);
    // Frames the client sent right behind its request.
    return upgrade.requestBytes +
           processInput(data + upgrade.requestBytes, size - upgrade.requestBytes);
}

std::size_t Session::processInput(std::uint8_t* data, std::size_t size) {
    if (discarding_) return size;
    std::size_t at = 0;
    while (fd_ >= 0 && at < size) {
        std::size_t used = 0;
        boost::system::error_code error;
        const ws::Inbound piece = reader_.next(data + at, size - at, used, error);
        at += used;
        if (!chargeFrames()) return size;
        if (error) {
            const bool tooBig = error == boost::beast::websocket::error::message_too_big;
            failConnection(tooBig ? ws::kCloseTooBig : ws::kCloseProtocolError, error);
            return size;
        }
        if (piece.kind == ws::Inbound::Kind::none) break;
        switch (piece.kind) {
            case ws::Inbound::Kind::message:
                onMessage(piece.text, piece.payload);
                break;
            case ws::Inbound::Kind::ping:
                if (stage_ != Stage::closing) queueControl(ws::Opcode::pong, piece.payload);
                break;
            case ws::Inbound::Kind::close:
                onCloseFrame(piece.closeCode);
                break;
            default:
                break;  // pongs only tell that the client is there
        }
    }
    return fd_ >= 0 ? at : size;
}

bool Session::chargeFrames() {
    const std::uint64_t taken = reader_.framesTaken();
    while (framesCharged_ < taken) {
        ++framesCharged_;
        if (bucket_.take(loop_.now())) continue;
        // Whatever the frames were: a flood is dropped the same way.
        discarding_ = true;
        in_.clear();
        if (stage_ == Stage::closing) {
            closeSocket();
        } else {
            fault("more than " + std::to_string(static_cast<int>(settings_.messagesPerSecond)) +
                      " messages per second",
                  ws::kClosePolicyError, false);
        }
        return false;
    }
    return true;
}

void Session::onMessage(bool text, std::span<const std::uint8_t> payload) {
    if (stage_ == Stage::closing) return;  // the closing handshake reads what is left
    if (text) {
        const std::string_view chars(reinterpret_cast<const char*>(payload.data()), payload.size());
        if (!wire::isValidUtf8(chars))
            return failConnection(ws::kCloseBadPayload,
                                  boost::beast::websocket::error::bad_frame_payload);
        return fault("sent a text frame", ws::kCloseBadPayload, false);
    }
    auto decoded = wire::decodeClientMessage(payload);
    if (auto* error = std::get_if<wire::DecodeError>(&decoded)) {
        if (error->eventContentOnly && stage_ == Stage::ready) return refuseEvent(error->reason);
        return fault("malformed message (" + error->reason + ")", ws::kCloseBadPayload, false);
    }
    handle(std::get<wire::ClientMessage>(decoded));
}

void Session::onCloseFrame(std::uint16_t code) {
    // In the closing stage this answers our close frame: the stream is shut once ours is out.
    if (stage_ == Stage::closing) return;
    log_.detail(label() + " closed the connection");
    stage_ = Stage::closing;
    leaveLobby();
    closeDeadline_ = loop_.now() + kCloseTimeout;
    // The client's own code is sent back; 0 is not a code that may be sent, so it becomes a normal
    // closure. The socket stays open until the client closes its side or the deadline passes.
    queueClose(code == 0 ? ws::kCloseNormal : code, {}, false);
}

void Session::handle(const wire::ClientMessage& message) {
    // The order of the branches matters. A greeting message at the wrong stage gets an error and
    // the connection stays; the stage test after those two then covers every room request at once,
    // and failing it drops the client.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, wire::Hello>) {
                if (stage_ != Stage::hello)
                    return sendNow(wire::ServerError{codes::OPERATION_NOT_ALLOWED_IN_CURRENT_STATE,
                                                     "already greeted"});
                onHello(m);
            } else if constexpr (std::is_same_v<M, wire::SelectRegion>) {
                if (stage_ != Stage::region)
                    return sendNow(wire::ServerError{codes::OPERATION_NOT_ALLOWED_IN_CURRENT_STATE,
                                                     "no region choice expected now"});
                onSelectRegion(m);
            } else if (stage_ != Stage::ready) {
                fault("sent a room request before connecting", ws::kClosePolicyError, false);
            } else if constexpr (std::is_same_v<M, wire::CreateRoom>) {
                lobby_.createRoom(shared_from_this(), m);
            } else if constexpr (std::is_same_v<M, wire::JoinRandomRoom>) {
                lobby_.joinRandomRoom(shared_from_this(), m);
            } else if constexpr (std::is_same_v<M, wire::LeaveRoom>) {
                lobby_.leaveRoom(shared_from_this(), m.willComeBack);
            } else if constexpr (std::is_same_v<M, wire::RaiseEvent>) {
                lobby_.relay(*this, m);
            }
        },
        message);
}

void Session::onHello(const wire::Hello& hello) {
    if (hello.protocolVersion != wire::kProtocolVersion)
        return refuse(codes::INVALID_OPERATION, "unsupported protocol version",
                      "refused: protocol version " + std::to_string(hello.protocolVersion));
    if (hello.appId.empty() || hello.appId.size() > kMaxAppFieldBytes || hello.appVersion.empty() ||
        hello.appVersion.size() > kMaxAppFieldBytes || hello.userName.size() > kMaxIdentityBytes ||
        hello.userId.size() > kMaxIdentityBytes)
        return refuse(codes::INVALID_OPERATION,
                      "application id, version, user name or user id missing or too long",
                      "refused: bad application or user fields");
    if (!settings_.appId.empty() && hello.appId != settings_.appId)
        return refuse(codes::INVALID_AUTHENTICATION, "invalid application id",
                      "refused: wrong application id");
    if (!ticket_.greet()) return refuse(codes::SERVER_FULL, "server full", "refused: server full");
    // Each part carries its length, so no two different (id, version, region) give one key.
    scopeKey = std::to_string(hello.appId.size()) + ":" + hello.appId +
               std::to_string(hello.appVersion.size()) + ":" + hello.appVersion;
    userName = hello.userName;
    userId = hello.userId;
    stage_ = Stage::region;
    // The region choice gets the same time as the hello did.
    helloDeadline_ = loop_.now() + std::chrono::milliseconds(settings_.helloTimeoutMs);
    wire::Regions regions;
    regions.regions = settings_.regions;
    const std::string server =
        (tls_ ? "wss://" : "ws://") + (host_.empty() ? settings_.address : host_) + "/";
    regions.servers.assign(settings_.regions.size(), server);
    sendNow(regions);
}

void Session::onSelectRegion(const wire::SelectRegion& request) {
    bool known = false;
    for (const auto& r : settings_.regions) known = known || r == request.region;
    if (!known) return refuse(codes::INVALID_REGION, "unknown region", "refused: unknown region");
    // Application id "demo", version "1.0" and region "eu" give the key 4:demo3:1.02:eu. It has to
    // be complete before the session enters the lobby.
    scopeKey += std::to_string(request.region.size()) + ":" + request.region;
    region = request.region;
    stage_ = Stage::ready;
    // Set before enter(), so whatever ends the session from here on also takes it out of the
    // lobby.
    inLobby_ = true;
    lobby_.enter(shared_from_this());
    log_.detail(label() + " connected as '" + userName + "' (version and region chosen)");
    // The lobby has sent the connect result and the counts.
}

// An event whose content the receivers could not read goes nowhere; the connection stays. The
// first refusal is always logged, later ones with --verbose only, so a client cannot fill the log.
void Session::refuseEvent(const std::string& reason) {
    const std::string line = label() + " event refused: " + reason;
    if (eventsRefused_++ == 0)
        log_.line(line + " (more of this client's are logged with --verbose only)");
    else
        log_.detail(line);
    sendNow(wire::ServerError{codes::INVALID_OPERATION, "event refused: " + reason});
}

void Session::refuse(std::int32_t code, const std::string& text, const std::string& logLine) {
    log_.line(label() + " " + logLine);
    // Only queued at this point. The close that follows has to ask for a flush, or dropping the
    // unstarted frames would throw this answer away and the client would not learn why it was
    // refused.
    sendNow(wire::ConnectResult{code, text, {}, {}});
    closeAfter(ws::kClosePolicyError, text, true);
}

void Session::sendNow(const wire::ServerMessage& message) {
    deliver(wire::encode(message), true);
}

void Session::fault(const std::string& reason, std::uint16_t closeCode, bool flush) {
    log_.line(label() + " dropped: " + reason);
    closeAfter(closeCode, reason, flush);
}

// ---- the end ---------------------------------------------------------------------------------

void Session::closeAfter(std::uint16_t closeCode, const std::string& reason, bool flush) {
    // The first reason to close wins; later calls change neither the code nor the deadline.
    if (stage_ == Stage::closing || fd_ < 0) return;
    stage_ = Stage::closing;
    leaveLobby();
    closeDeadline_ = loop_.now() + kCloseTimeout;
    // A control frame carries at most 125 bytes, two of them the close code, so 120 bytes of
    // reason fit.
    queueClose(closeCode, reason.substr(0, 120), flush);
}

void Session::failConnection(std::uint16_t closeCode, boost::system::error_code error) {
    // A violation while already closing ends the wait: the client's closing frame can no longer be
    // found in the stream.
    if (stage_ == Stage::closing) return closeSocket();
    if (error == boost::beast::websocket::error::message_too_big)
        log_.line(label() + " dropped: message larger than " +
                  std::to_string(settings_.maxMessageBytes) + " bytes");
    else
        log_.line(label() + " dropped: WebSocket protocol violation (" + error.message() + ")");
    stage_ = Stage::closing;
    discarding_ = true;  // what follows the violation is not read as frames
    in_.clear();
    leaveLobby();
    closeDeadline_ = loop_.now() + kCloseTimeout;
    queueClose(closeCode, {}, false);
}

void Session::lost(const std::string& why) {
    if (stage_ == Stage::handshake) {
        // A connection that ends before its first byte is somebody checking that the port
        // answers (the desktop program does so before it would start a server of its own).
        if (!heardFrom_)
            log_.detail(label() + " closed before sending anything");
        else
            log_.line(label() + " dropped: no valid WebSocket handshake (connection ended: " + why +
                      ")");
    } else if (stage_ != Stage::closing) {
        log_.detail(label() + " connection lost (" + why + ")");
    }
    stage_ = Stage::closing;
    closeSocket();
}

void Session::onSweep(Clock::time_point now) {
    if (fd_ < 0) return;
    if (stage_ == Stage::closing) {
        if (now >= closeDeadline_) closeSocket();
        return;
    }
    if (stage_ == Stage::handshake && now >= handshakeDeadline_) {
        log_.line(label() + " dropped: no WebSocket handshake within " +
                  std::to_string(std::chrono::milliseconds(kHandshakeTimeout).count()) + " ms");
        stage_ = Stage::closing;
        return closeSocket();
    }
    if (stage_ == Stage::handshake) return;
    if ((stage_ == Stage::hello || stage_ == Stage::region) && now >= helloDeadline_) {
        const std::string limit = std::to_string(settings_.helloTimeoutMs) + " ms";
        return fault(stage_ == Stage::hello ? "no hello within " + limit
                                            : "no region chosen within " + limit,
                     ws::kClosePolicyError, false);
    }
    const auto idle = std::chrono::milliseconds(settings_.idleTimeoutMs);
    if (now - lastReceived_ >= idle) {
        log_.line(label() + " dropped: silent for too long");
        stage_ = Stage::closing;
        return closeSocket();
    }
    if (!pingSent_ && now - lastReceived_ >= idle / 2) {
        pingSent_ = true;
        queueControl(ws::Opcode::ping, {});
    }
}

void Session::closeSocket() {
    leaveLobby();
    ticket_.release();
    {
        std::lock_guard lock(outMutex_);
        closeRequested_ = true;
        outbox_.clear();
        if (fd_ < 0) return;
        loop_.unwatch(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    loop_.release(this);
}

void Session::leaveLobby() {
    // Both closeAfter() and the later closeSocket() come here; the flag lets the lobby drop the
    // session only once.
    if (!inLobby_) return;
    inLobby_ = false;
    lobby_.drop(*this);
}

// ---- outgoing --------------------------------------------------------------------------------

void Session::deliver(std::span<const std::uint8_t> message, bool reliable) {
    {
        std::lock_guard lock(outMutex_);
        if (closeRequested_ || overflowed_) return;
        const std::size_t queued = outbox_.queuedPayloadBytes();
        // Unreliable messages give way first. With a limit of 1000 bytes they are skipped silently
        // once more than 500 are queued, while a reliable one of 200 still fits at 800 queued and
        // overflows at 801.
        if (!reliable && queued > settings_.maxQueuedBytesPerClient / 2) return;
        if (queued + message.size() <= settings_.maxQueuedBytesPerClient) {
            outbox_.append(ws::Opcode::binary, message, true);
            scheduleFlush();
            return;
        }
        // Makes later calls return early, so the client is reported as too slow only once.
        overflowed_ = true;
    }
    // Not here: the caller may hold the lobby's locks, which dropping the client takes.
    loop_.post([self = shared_from_this()] {
        self->fault("too slow: outgoing queue full", ws::kCloseTryAgainLater, false);
    });
}

void Session::queueRaw(std::string_view bytes) {
    std::lock_guard lock(outMutex_);
    if (fd_ < 0 || closeQueued_) return;
    outbox_.appendRaw({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    scheduleFlush();
}

void Session::queueEnd() {
    stage_ = Stage::closing;
    discarding_ = true;
    in_.clear();
    closeDeadline_ = loop_.now() + kCloseTimeout;
    std::lock_guard lock(outMutex_);
    closeRequested_ = true;
    closeQueued_ = true;
    scheduleFlush();
}

void Session::queueControl(ws::Opcode opcode, std::span<const std::uint8_t> payload) {
    std::lock_guard lock(outMutex_);
    // Nothing may follow a close frame, so pings and pongs are turned away once one is queued.
    if (fd_ < 0 || closeQueued_) return;
    outbox_.append(opcode, payload, false);
    scheduleFlush();
}

void Session::queueClose(std::uint16_t closeCode, const std::string& reason, bool flush) {
    std::lock_guard lock(outMutex_);
    // Set even when there is no socket, so deliver() stops accepting messages.
    closeRequested_ = true;
    if (fd_ < 0 || closeQueued_) return;
    if (!flush) outbox_.dropUnstarted();
    outbox_.append(ws::Opcode::close, ws::closePayload(closeCode, reason), false);
    closeQueued_ = true;
    scheduleFlush();
}

// outMutex_ held.
void Session::scheduleFlush() {
    // One pending flush is enough, as it sends whatever has been queued by the time it runs.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    // This is the calling thread's loop, not necessarily the home one: a loop relaying an event to
    // others writes to their sockets itself at the end of its turn. Threads without a loop go
    // through the home loop.
    if (EventLoop* here = EventLoop::current())
        here->flushAtEndOfTurn(shared_from_this());
    else
        loop_.post([self = shared_from_this()] { self->flush(); });
}

void Session::flush() {
    std::lock_guard lock(outMutex_);
    // Cleared under the same lock as the write, so a frame added afterwards schedules a new flush.
    flushScheduled_ = false;
    if (fd_ < 0 || waitingWritable_) return;
    writeQueued();
}

// outMutex_ held. One send for everything queued; what the socket does not take waits for the
// home loop to see room.
void Session::writeQueued() {
    if (tls_) return writeEncrypted();
    if (!outbox_.empty()) {
        const auto pending = outbox_.pending();
        const ssize_t n = ::send(fd_, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // The connection is broken; its reading side finds out and ends the session.
            closeRequested_ = true;
            outbox_.clear();
            return;
        }
        outbox_.consume(n < 0 ? 0 : static_cast<std::size_t>(n));
        if (!outbox_.empty()) {
            waitingWritable_ = true;
            loop_.rewatch(fd_, this, EPOLLIN | EPOLLOUT);
            return;
        }
    }
    if (closeQueued_ && !shutDown_) {
        // Our close frame is out: nothing more is sent. The client answers with its own, then
        // closes its side; the reading goes on until then.
        shutDown_ = true;
        ::shutdown(fd_, SHUT_WR);
    }
}

// outMutex_ held. As a plain write, with the queue encrypted a piece at a time: only what the
// socket has taken makes room for more, so the queue limit still counts what waits.
void Session::writeEncrypted() {
    for (;;) {
        if (tls_->hasOutput()) {
            const auto out = tls_->output();
            const ssize_t n = ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                closeRequested_ = true;
                outbox_.clear();
                return;
            }
            tls_->consumeOutput(n < 0 ? 0 : static_cast<std::size_t>(n));
            if (tls_->hasOutput()) {
                waitingWritable_ = true;
                loop_.rewatch(fd_, this, EPOLLIN | EPOLLOUT);
                return;
            }
        }
        if (!outbox_.empty()) {
            const auto pending = outbox_.pending();
            const auto piece = pending.first(std::min(pending.size(), kEncryptedPiece));
            if (!tls_->write(piece)) {
                closeRequested_ = true;  // the reading side reports the failure
                outbox_.clear();
                return;
            }
            outbox_.consume(piece.size());
            continue;
        }
        if (closeQueued_ && !tlsClosed_) {
            // After our close frame, the stream's own close, then the socket's.
            tlsClosed_ = true;
            tls_->close();
            continue;
        }
        break;
    }
    if (closeQueued_ && !shutDown_) {
        shutDown_ = true;
        ::shutdown(fd_, SHUT_WR);
    }
}

// The socket has room again: the rest goes out with this turn's other writes, in the one write
// this connection gets per turn.
void Session::onWritable() {
    std::lock_guard lock(outMutex_);
    if (!waitingWritable_ || fd_ < 0) return;
    // Must be cleared before the flush runs, as flush() returns without writing while it is set.
    waitingWritable_ = false;
    loop_.rewatch(fd_, this, EPOLLIN);
    scheduleFlush();
}

}  // namespace trelline::server

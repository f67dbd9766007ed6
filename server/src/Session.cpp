/*
 * Carries one client connection from the finished handshake to the closed socket, and keeps the
 * registry of sessions. Received bytes pass through the frame reader to onMessage(), the decoder
 * and handle(), which checks each message against the stage: hello, region choice, then room
 * requests. Reading, stage changes and closing run on the home loop, while deliver() may be called
 * from other threads, so the outbox, its flags and changes to the descriptor are guarded by
 * outMutex_. Sending is put off to a scheduled flush, so frames queued in the meantime share one
 * send.
 */
#include "Session.h"

#include <fcntl.h>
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

namespace trelline::server {

namespace codes = ExitGames::LoadBalancing::ErrorCode;
using namespace std::chrono_literals;

namespace {
// These limits count bytes, not characters, and are inclusive: a user name of 128 bytes passes and
// one of 129 is refused.
constexpr std::size_t kMaxIdentityBytes = 128;
constexpr std::size_t kMaxAppFieldBytes = 64;
// The time a closing handshake may take before the socket is closed anyway.
constexpr auto kCloseTimeout = 5s;
// Input is read into one buffer per thread of at least this size; a connection keeps only the
// start of a frame not yet complete.
constexpr std::size_t kReadBuffer = 64 * 1024;
// The least free space behind the kept bytes. It also means recv() is not called with a length of
// 0, whose result would look like the end of the stream.
constexpr std::size_t kReadRoom = 4096;
// Reads per readiness report; the rest waits a turn, so one client cannot hold the loop.
constexpr int kReadsPerTurn = 4;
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
int SessionRegistry::count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(sessions_.size());
}
// A session already being destroyed fails to lock and is skipped, though count() includes it until
// remove() runs. The pointers outlive the lock on purpose: dropping a last one while holding it
// would run ~Session(), whose remove() takes the same mutex.
std::vector<std::shared_ptr<Session>> SessionRegistry::all() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Session>> list;
    for (auto& [id, weak] : sessions_)
        if (auto s = weak.lock()) list.push_back(std::move(s));
    return list;
}
// The condition is tested before waiting, so an empty registry returns true at once; false means
// sessions were left when the limit passed.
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

// Takes ownership of the descriptor. `early` holds bytes already read from the socket, which
// start() treats as the first input.
void Session::attach(int fd, std::string host, std::vector<std::uint8_t> early) {
    // Held here until the home loop takes it, so it is closed even if that never happens.
    pendingFd_ = fd;
    loop_.post(
        [self = shared_from_this(), host = std::move(host), early = std::move(early)]() mutable {
            self->start(std::move(host), std::move(early));
        });
}

void Session::start(std::string host, std::vector<std::uint8_t> early) {
    // Taken out of the member, so the failure path below closes it once and the destructor does
    // not close it again.
    const int fd = std::exchange(pendingFd_, -1);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        !loop_.watch(fd, this, EPOLLIN)) {
        log_.line(label() + " dropped: cannot watch its socket (" + std::strerror(errno) + ")");
        ::close(fd);
        return;
    }
    {
        std::lock_guard lock(outMutex_);
        // Other threads read fd_ under this mutex when they flush.
        fd_ = fd;
    }
    // watch() was given a bare pointer; this passes the loop a shared one, matched by release() in
    // closeSocket().
    loop_.adopt(shared_from_this());
    host_ = std::move(host);
    stage_ = Stage::hello;
    lastReceived_ = loop_.now();
    helloDeadline_ = loop_.now() + std::chrono::milliseconds(settings_.helloTimeoutMs);
    const std::size_t used = processInput(early.data(), early.size());
    if (fd_ >= 0 && !discarding_)
        in_.assign(early.begin() + static_cast<std::ptrdiff_t>(used), early.end());
    // A shutdown that arrived before this point was only noted, since there was no watched socket
    // to send a close frame on.
    if (stopRequested_) closeAfter(ws::kCloseGoingAway, "server stopping", false);
}

void Session::shutdown() {
    loop_.post([self = shared_from_this()] {
        // The stage is read inside the posted task because it belongs to the home loop, while
        // shutdown() is called from the stopping thread.
        if (self->stage_ == Stage::handshake)
            self->stopRequested_ = true;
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

void Session::readAvailable() {
    // Shared by the sessions read on this thread, so nothing may point into it after a read:
    // unused bytes are copied back to in_ before the next one.
    static thread_local std::vector<std::uint8_t> buffer;
    for (int round = 0; round < kReadsPerTurn && fd_ >= 0; ++round) {
        // What is kept of an incomplete frame goes first, with room for the whole frame.
        const std::size_t kept = in_.size();
        const std::size_t frame = ws::FrameReader::frameBytes(in_.data(), kept);
        // With 100 bytes kept of a 200000-byte frame, the candidates are 65536, 4196 and 200000,
        // so the buffer grows to 200000 and the rest of the frame fits behind the kept part.
        const std::size_t wanted = std::max({kReadBuffer, kept + kReadRoom, frame});
        if (buffer.size() < wanted) buffer.resize(wanted);
        std::copy(in_.begin(), in_.end(), buffer.begin());
        const std::size_t space = buffer.size() - kept;
        const ssize_t n = ::recv(fd_, buffer.data() + kept, space, MSG_DONTWAIT);
        if (n > 0) {
            lastReceived_ = loop_.now();
            // Any bytes count as a sign of life, not just a pong, and a later silence may be
            // pinged again.
            pingSent_ = false;
            const std::size_t size = kept + static_cast<std::size_t>(n);
            // The kept bytes are now in the buffer. Clearing first leaves in_ empty if the input
            // ends the session.
            in_.clear();
            const std::size_t used = processInput(buffer.data(), size);
            if (fd_ >= 0 && !discarding_)
                in_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                           buffer.begin() + static_cast<std::ptrdiff_t>(size));
            // A short read emptied the socket; the loop reports it again when more comes.
            if (static_cast<std::size_t>(n) < space) return;
            continue;
        }
        // Also the usual end of a closing handshake, when the client closes its side; lost() then
        // logs nothing.
        if (n == 0) return lost(boost::system::error_code(boost::asio::error::eof).message());
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        return lost(boost::system::error_code(errno, boost::system::system_category()).message());
    }
}

// Returns how many bytes are finished with; the callers keep the rest as the start of a frame.
// After a violation it claims everything, so nothing is kept.
std::size_t Session::processInput(std::uint8_t* data, std::size_t size) {
    if (discarding_) return size;
    std::size_t at = 0;
    // The descriptor is checked again on each pass because handling a frame can close the socket.
    while (fd_ >= 0 && at < size) {
        std::size_t used = 0;
        boost::system::error_code error;
        const ws::Inbound piece = reader_.next(data + at, size - at, used, error);
        at += used;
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

void Session::onMessage(bool text, std::span<const std::uint8_t> payload) {
    if (stage_ == Stage::closing) return;  // the closing handshake reads what is left
    if (text) {
        // Only binary messages are accepted, but the two refusals differ: invalid UTF-8 breaks the
        // WebSocket protocol, so later input is discarded unread, while a valid text frame leads
        // to an ordinary closing handshake.
        const std::string_view chars(reinterpret_cast<const char*>(payload.data()), payload.size());
        if (!wire::isValidUtf8(chars))
            return failConnection(ws::kCloseBadPayload,
                                  boost::beast::websocket::error::bad_frame_payload);
        return fault("sent a text frame", ws::kCloseBadPayload, false);
    }
    // Taken before decoding, so a malformed message uses up allowance as well, and one over the
    // rate costs no decoding.
    if (!bucket_.take(loop_.now()))
        return fault("more than " + std::to_string(static_cast<int>(settings_.messagesPerSecond)) +
                         " messages per second",
                     ws::kClosePolicyError, false);
    auto decoded = wire::decodeClientMessage(payload);
    if (auto* error = std::get_if<wire::DecodeError>(&decoded))
        return fault("malformed message (" + error->reason + ")", ws::kCloseBadPayload, false);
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
    // The count includes this session, hence the strict comparison: with maxClients at 100, a
    // count of 100 passes and 101 is refused.
    if (registry_.count() > settings_.maxClients)
        return refuse(codes::SERVER_FULL, "server full", "refused: server full");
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
    // The same URL is listed once per region, since this server answers for all of them. It uses
    // the host passed on by the handshake, or the configured address when that is empty.
    const std::string server = "ws://" + (host_.empty() ? settings_.address : host_) + "/";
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
    if (stage_ != Stage::closing) log_.detail(label() + " connection lost (" + why + ")");
    stage_ = Stage::closing;
    closeSocket();
}

void Session::onSweep(Clock::time_point now) {
    if (fd_ < 0) return;
    if (stage_ == Stage::closing) {
        // The client did not finish the closing handshake in time.
        if (now >= closeDeadline_) closeSocket();
        return;
    }
    if ((stage_ == Stage::hello || stage_ == Stage::region) && now >= helloDeadline_) {
        const std::string limit = std::to_string(settings_.helloTimeoutMs) + " ms";
        return fault(stage_ == Stage::hello ? "no hello within " + limit
                                            : "no region chosen within " + limit,
                     ws::kClosePolicyError, false);
    }
    const auto idle = std::chrono::milliseconds(settings_.idleTimeoutMs);
    if (now - lastReceived_ >= idle) {
        log_.line(label() + " dropped: silent for too long");
        // No closing handshake here: a client silent for the whole idle time is not expected to
        // answer one.
        stage_ = Stage::closing;
        return closeSocket();
    }
    // With an idle limit of 30000 ms, one ping goes out after 15000 ms of silence, and the client
    // has the other half to send something before it is dropped.
    if (!pingSent_ && now - lastReceived_ >= idle / 2) {
        pingSent_ = true;
        queueControl(ws::Opcode::ping, {});
    }
}

void Session::closeSocket() {
    // Done before taking outMutex_. Callers of deliver() may hold the lobby's locks and then take
    // outMutex_, so calling the lobby with it held would reverse that order and could deadlock.
    leaveLobby();
    {
        std::lock_guard lock(outMutex_);
        closeRequested_ = true;
        outbox_.clear();
        if (fd_ < 0) return;
        // Unwatched before it is closed, because the system may give the same number to a new
        // connection straight away.
        loop_.unwatch(fd_);
        ::close(fd_);
        // Changed under the mutex, so a flush on another thread sees either an open descriptor or
        // -1. A second call returns above and does not release the session twice.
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
    if (!outbox_.empty()) {
        const auto pending = outbox_.pending();
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise the
        // signal could end the whole process.
        const ssize_t n = ::send(fd_, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // The connection is broken; its reading side finds out and ends the session.
            closeRequested_ = true;
            outbox_.clear();
            return;
        }
        // A full socket buffer or an interrupted call counts as 0 bytes sent, so everything stays
        // pending.
        outbox_.consume(n < 0 ? 0 : static_cast<std::size_t>(n));
        if (!outbox_.empty()) {
            // From here flush() leaves the socket alone until onWritable() clears this.
            waitingWritable_ = true;
            loop_.rewatch(fd_, this, EPOLLIN | EPOLLOUT);
            return;
        }
    }
    // Reached only with an empty outbox, and nothing is appended behind a close frame, so its last
    // byte has been handed to the socket.
    if (closeQueued_ && !shutDown_) {
        // Our close frame is out: nothing more is sent. The client answers with its own, then
        // closes its side; the reading goes on until then.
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

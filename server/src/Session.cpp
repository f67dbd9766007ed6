#include "Session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "Lobby.h"

namespace trelline::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace codes = ExitGames::LoadBalancing::ErrorCode;
using namespace std::chrono_literals;

namespace {
constexpr std::size_t kMaxIdentityBytes = 128;
constexpr std::size_t kMaxAppFieldBytes = 64;
constexpr auto kHandshakeTimeout = 5s;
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

Session::Session(net::ip::tcp::socket socket, std::uint64_t id, Lobby& lobby,
                 SessionRegistry& registry, const Settings& settings, Log& log)
    : ws_(std::move(socket)),
      helloTimer_(ws_.get_executor()),
      id_(id),
      lobby_(lobby),
      registry_(registry),
      settings_(settings),
      log_(log),
      bucket_(settings.messagesPerSecond, settings.messageBurst) {
    beast::error_code ec;
    const auto endpoint = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    remote_ = ec ? std::string("unknown address")
                 : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

Session::~Session() {
    registry_.remove(id_);
}

void Session::start() {
    net::dispatch(ws_.get_executor(), [self = shared_from_this()] {
        self->log_.detail(self->label() + " connected from " + self->remote_);
        beast::error_code ec;
        beast::get_lowest_layer(self->ws_).socket().set_option(net::ip::tcp::no_delay(true), ec);
        beast::get_lowest_layer(self->ws_).expires_after(kHandshakeTimeout);
        http::async_read(self->ws_.next_layer(), self->buffer_, self->request_,
                         [self](beast::error_code e, std::size_t) { self->onRequest(e); });
    });
}

void Session::onRequest(beast::error_code ec) {
    if (ec) return ended(ec);
    if (!websocket::is_upgrade(request_)) {
        log_.line(label() + " dropped: not a WebSocket upgrade request (from " + remote_ + ")");
        beast::get_lowest_layer(ws_).close();
        return ended({});
    }
    host_ = std::string(request_[http::field::host]);
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTimeout;
    timeouts.idle_timeout = std::chrono::milliseconds(settings_.idleTimeoutMs);
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(http::field::server, "trelline-server");
    }));
    ws_.read_message_max(settings_.maxMessageBytes);
    ws_.binary(true);
    ws_.async_accept(request_,
                     [self = shared_from_this()](beast::error_code e) { self->onAccepted(e); });
}

void Session::onAccepted(beast::error_code ec) {
    if (ec) {
        log_.line(label() + " dropped: WebSocket handshake failed (" + ec.message() + ")");
        return ended({});
    }
    stage_ = Stage::hello;
    helloTimer_.expires_after(std::chrono::milliseconds(settings_.helloTimeoutMs));
    helloTimer_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e && self->stage_ == Stage::hello)
            self->fault("no hello within " + std::to_string(self->settings_.helloTimeoutMs) + " ms",
                        websocket::close_code::policy_error, false);
    });
    read();
}

void Session::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->onRead(ec);
    });
}

void Session::onRead(beast::error_code ec) {
    if (ec) return ended(ec);
    if (stage_ == Stage::closing) return;  // the close handshake reads what is left
    if (!ws_.got_binary())
        return fault("sent a text frame", websocket::close_code::bad_payload, false);
    if (!bucket_.take())
        return fault("more than " + std::to_string(static_cast<int>(settings_.messagesPerSecond)) +
                         " messages per second",
                     websocket::close_code::policy_error, false);
    const auto data = buffer_.cdata();
    auto decoded =
        wire::decodeClientMessage({static_cast<const std::uint8_t*>(data.data()), data.size()});
    buffer_.consume(buffer_.size());
    if (auto* error = std::get_if<wire::DecodeError>(&decoded))
        return fault("malformed message (" + error->reason + ")",
                     websocket::close_code::bad_payload, false);
    handle(std::get<wire::ClientMessage>(decoded));
    if (stage_ != Stage::closing) read();
}

void Session::handle(const wire::ClientMessage& message) {
    const auto self = shared_from_this();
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
                fault("sent a room request before connecting", websocket::close_code::policy_error,
                      false);
            } else if constexpr (std::is_same_v<M, wire::CreateRoom>) {
                lobby_.createRoom(self, m);
            } else if constexpr (std::is_same_v<M, wire::JoinRandomRoom>) {
                lobby_.joinRandomRoom(self, m);
            } else if constexpr (std::is_same_v<M, wire::LeaveRoom>) {
                lobby_.leaveRoom(self, m.willComeBack);
            } else if constexpr (std::is_same_v<M, wire::RaiseEvent>) {
                lobby_.relay(*this, m);
            }
        },
        message);
}

void Session::onHello(const wire::Hello& hello) {
    helloTimer_.cancel();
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
    if (registry_.count() > settings_.maxClients)
        return refuse(codes::SERVER_FULL, "server full", "refused: server full");
    // Each part carries its length, so no two different (id, version, region) give one key.
    scopeKey = std::to_string(hello.appId.size()) + ":" + hello.appId +
               std::to_string(hello.appVersion.size()) + ":" + hello.appVersion;
    userName = hello.userName;
    userId = hello.userId;
    stage_ = Stage::region;
    // The region choice gets the same time as the hello did.
    helloTimer_.expires_after(std::chrono::milliseconds(settings_.helloTimeoutMs));
    helloTimer_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e && self->stage_ == Stage::region)
            self->fault(
                "no region chosen within " + std::to_string(self->settings_.helloTimeoutMs) + " ms",
                websocket::close_code::policy_error, false);
    });
    wire::Regions regions;
    regions.regions = settings_.regions;
    const std::string server = "ws://" + (host_.empty() ? settings_.address : host_) + "/";
    regions.servers.assign(settings_.regions.size(), server);
    sendNow(regions);
}

void Session::onSelectRegion(const wire::SelectRegion& request) {
    helloTimer_.cancel();
    bool known = false;
    for (const auto& r : settings_.regions) known = known || r == request.region;
    if (!known) return refuse(codes::INVALID_REGION, "unknown region", "refused: unknown region");
    scopeKey += std::to_string(request.region.size()) + ":" + request.region;
    region = request.region;
    stage_ = Stage::ready;
    inLobby_ = true;
    lobby_.enter(shared_from_this());
    log_.detail(label() + " connected as '" + userName + "' (version and region chosen)");
    // The lobby has sent the connect result and the counts.
}

void Session::refuse(std::int32_t code, const std::string& text, const std::string& logLine) {
    log_.line(label() + " " + logLine);
    sendNow(wire::ConnectResult{code, text, {}, {}});
    closeAfter(websocket::close_code::policy_error, text, true);
}

void Session::sendNow(const wire::ServerMessage& message) {
    deliver(std::make_shared<const wire::Bytes>(wire::encode(message)), true);
}

void Session::fault(const std::string& reason, websocket::close_code code, bool flush) {
    log_.line(label() + " dropped: " + reason);
    closeAfter(code, reason, flush);
}

void Session::closeAfter(websocket::close_code code, const std::string& reason, bool flush) {
    if (stage_ == Stage::closing || ended_) return;
    const bool accepted = stage_ != Stage::handshake;
    stage_ = Stage::closing;
    helloTimer_.cancel();
    leaveLobby();
    closeReason_ = websocket::close_reason(code, reason.substr(0, 120));
    if (!accepted) {
        beast::get_lowest_layer(ws_).close();
        return;
    }
    bool closeNow = false;
    {
        std::lock_guard lock(outMutex_);
        closeRequested_ = true;
        if (!flush) {
            // Keep only a frame being written; the rest will not be wanted.
            while (outbox_.size() > (writing_ ? 1u : 0u)) {
                outBytes_ -= outbox_.back()->size();
                outbox_.pop_back();
            }
        }
        if (!writing_ && !closeStarted_) closeNow = closeStarted_ = true;
    }
    if (closeNow) startClose();
}

void Session::startClose() {
    ws_.async_close(closeReason_, [self = shared_from_this()](beast::error_code) {});
}

void Session::shutdown() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        self->closeAfter(websocket::close_code::going_away, "server stopping", false);
    });
}

// ---- outgoing --------------------------------------------------------------------------------

void Session::deliver(const Frame& frame, bool reliable) {
    bool startWriting = false;
    bool overflow = false;
    {
        std::lock_guard lock(outMutex_);
        if (closeRequested_ || overflowed_) return;
        if (!reliable && outBytes_ > settings_.maxQueuedBytesPerClient / 2) return;
        if (outBytes_ + frame->size() > settings_.maxQueuedBytesPerClient) {
            overflowed_ = overflow = true;
        } else {
            outBytes_ += frame->size();
            outbox_.push_back(frame);
            if (!writing_) startWriting = writing_ = true;
        }
    }
    if (overflow) {
        net::post(ws_.get_executor(), [self = shared_from_this()] {
            self->fault("too slow: outgoing queue full", websocket::close_code::try_again_later,
                        false);
        });
    } else if (startWriting) {
        net::post(ws_.get_executor(), [self = shared_from_this()] { self->writeFront(); });
    }
}

void Session::writeFront() {
    Frame frame;
    {
        std::lock_guard lock(outMutex_);
        frame = outbox_.front();
    }
    ws_.async_write(net::buffer(*frame),
                    [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
                        self->onWritten(ec);
                    });
}

void Session::onWritten(beast::error_code ec) {
    bool more = false;
    bool closeNow = false;
    {
        std::lock_guard lock(outMutex_);
        outBytes_ -= outbox_.front()->size();
        outbox_.pop_front();
        if (ec) {
            closeRequested_ = true;
            outbox_.clear();
            outBytes_ = 0;
        }
        more = !ec && !outbox_.empty();
        writing_ = more;
        if (!more && closeRequested_ && !closeStarted_ && !ec) closeNow = closeStarted_ = true;
    }
    if (more)
        writeFront();
    else if (closeNow)
        startClose();
}

// ---- the end ---------------------------------------------------------------------------------

void Session::ended(beast::error_code ec) {
    if (ended_) return;
    ended_ = true;
    helloTimer_.cancel();
    const bool expected = stage_ == Stage::closing;
    if (!expected && ec) {
        if (ec == websocket::error::message_too_big)
            log_.line(label() + " dropped: message larger than " +
                      std::to_string(settings_.maxMessageBytes) + " bytes");
        else if (ec == beast::error::timeout)
            log_.line(label() + " dropped: silent for too long");
        else if (ec == websocket::error::closed)
            log_.detail(label() + " closed the connection");
        else if (stage_ == Stage::handshake)
            log_.line(label() + " dropped: no valid WebSocket handshake (" + ec.message() + ")");
        else if (ec.category() == websocket::make_error_code(websocket::error::closed).category())
            log_.line(label() + " dropped: WebSocket protocol violation (" + ec.message() + ")");
        else
            log_.detail(label() + " connection lost (" + ec.message() + ")");
    }
    stage_ = Stage::closing;
    leaveLobby();
    std::lock_guard lock(outMutex_);
    closeRequested_ = true;
}

void Session::leaveLobby() {
    if (!inLobby_) return;
    inLobby_ = false;
    lobby_.drop(*this);
}

}  // namespace trelline::server

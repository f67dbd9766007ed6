// Connection (Connection.h) in the browser: the page's own WebSocket through emscripten's API,
// chosen by CMake instead of Connection.cpp when building for the web. The browser delivers its
// WebSocket events from its event loop, between the game's frames; here they only go into a queue,
// which poll() and takeEvent() hand out inside Client::service(), so the game sees every callback
// at the same point as on the desktop. The browser owns TLS (wss://), name resolution and the
// answers to the server's pings.
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <deque>

#include "Connection.h"
#include "LoadBalancing-cpp/inc/ErrorCode.h"

namespace ExitGames::LoadBalancing::detail {
namespace {

// The same bounds as the desktop link.
constexpr double kOpenTimeoutMs = 10'000.0;
constexpr double kCloseTimeoutMs = 3'000.0;
constexpr std::size_t kMaxIncomingMessage = 64 * 1024;
// Unreliable traffic gives way once this much waits to be written; nothing is queued past the cap.
constexpr unsigned long long kDroppableBacklog = 64 * 1024;
constexpr unsigned long long kMaxBacklog = 1024 * 1024;
// The close code of a normal end (RFC 6455, 7.4.1).
constexpr unsigned short kNormalClosure = 1000;

// Words for a close code the browser reports when the link broke without a close frame.
std::string closeCodeText(unsigned short code) {
    switch (code) {
        case 1006:
            return "the connection was lost (code 1006)";
        case 1015:
            return "the TLS handshake failed (code 1015)";
        default:
            return "code " + std::to_string(code);
    }
}

}  // namespace

struct Connection::Impl {
    // One attempt at a link. It stays registered with the browser (its address is the callbacks'
    // user data) until it is deleted; deleting it first unhooks the callbacks, so a dropped link
    // never reports.
    struct Link {
        Impl* owner = nullptr;
        EMSCRIPTEN_WEBSOCKET_T socket = 0;
        std::string where;  // the URL, for messages
        double startedAt = 0.0;
        double closeAskedAt = 0.0;
        bool isOpen = false;
        bool closing = false;
        bool errorSeen = false;
        bool dead = false;
        // Frames given before the handshake completed (the browser refuses sends until then).
        std::deque<std::vector<std::uint8_t>> early;
        std::size_t earlyBytes = 0;
    };

    std::deque<TransportEvent> events;
    std::unique_ptr<Link> link;

    void push(TransportEvent::Kind kind, int statusCode = 0, bool duringOpen = false,
              std::string reason = {}) {
        events.push_back(TransportEvent{kind, {}, statusCode, duringOpen, std::move(reason)});
    }

    // Ends the link at once: the browser's socket closed (its close handshake goes on without
    // us) and released, which unhooks every callback of it.
    static void release(Link& link) {
        link.dead = true;
        if (link.socket <= 0) return;
        unsigned short state = 0;
        emscripten_websocket_get_ready_state(link.socket, &state);
        constexpr unsigned short kOpen = 1;  // 0 connecting, 1 open, 2 closing, 3 closed
        if (state <= kOpen) emscripten_websocket_close(link.socket, kNormalClosure, "");
        emscripten_websocket_delete(link.socket);
        link.socket = 0;
    }

    void fail(Link& failed, int statusCode, const std::string& reason) {
        const bool duringOpen = !failed.isOpen;
        release(failed);
        push(TransportEvent::Kind::failed, statusCode, duringOpen,
             duringOpen ? "cannot connect to " + failed.where + ": " + reason : reason);
    }

    void finishClose(Link& closed) {
        release(closed);
        push(TransportEvent::Kind::closed);
    }

    static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* data) {
        auto& link = *static_cast<Link*>(data);
        if (link.dead) return EM_TRUE;
        link.isOpen = true;
        link.owner->push(TransportEvent::Kind::opened);
        while (!link.early.empty() && !link.dead) {
            std::vector<std::uint8_t>& frame = link.early.front();
            if (emscripten_websocket_send_binary(link.socket, frame.data(),
                                                 static_cast<std::uint32_t>(frame.size())) !=
                EMSCRIPTEN_RESULT_SUCCESS) {
                link.owner->fail(link, StatusCode::EXCEPTION, "the browser refused to send");
                break;
            }
            link.earlyBytes -= frame.size();
            link.early.pop_front();
        }
        return EM_TRUE;
    }

    static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* event, void* data) {
        auto& link = *static_cast<Link*>(data);
        if (link.dead || link.closing) return EM_TRUE;
        if (event->isText) {
            link.owner->fail(link, StatusCode::PROTOCOL_ERROR, "server sent a text frame");
            return EM_TRUE;
        }
        if (event->numBytes > kMaxIncomingMessage) {
            link.owner->fail(link, StatusCode::PROTOCOL_ERROR,
                             "server sent a message of " + std::to_string(event->numBytes) +
                                 " bytes, more than " + std::to_string(kMaxIncomingMessage));
            return EM_TRUE;
        }
        TransportEvent received{TransportEvent::Kind::received, {}, 0, false, {}};
        received.bytes.assign(event->data, event->data + event->numBytes);
        link.owner->events.push_back(std::move(received));
        return EM_TRUE;
    }

    // The browser says nothing about an error: its close event, which always follows, carries the
    // code.
    static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void* data) {
        static_cast<Link*>(data)->errorSeen = true;
        return EM_TRUE;
    }

    static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* event, void* data) {
        auto& link = *static_cast<Link*>(data);
        if (link.dead) return EM_TRUE;
        Impl& owner = *link.owner;
        if (link.closing) {
            owner.finishClose(link);
        } else if (!link.isOpen) {
            owner.fail(link, StatusCode::EXCEPTION_ON_CONNECT,
                       "the browser could not open a WebSocket there (close code " +
                           std::to_string(event->code) + ")");
        } else if (event->wasClean && !link.errorSeen) {
            std::string text = "server closed the connection";
            if (event->reason[0] != '\0') text += std::string(": ") + event->reason;
            owner.fail(link, StatusCode::DISCONNECT_BY_SERVER, text);
        } else {
            owner.fail(link, StatusCode::EXCEPTION, closeCodeText(event->code));
        }
        return EM_TRUE;
    }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() {
    abort();
}

void Connection::open(const trelline::photon::ParsedServerUrl& url) {
    abort();
    auto link = std::make_unique<Impl::Link>();
    link->owner = impl_.get();
    link->where = trelline::photon::formatServerUrl(url);
    link->startedAt = emscripten_get_now();
    // formatServerUrl writes the scheme, the host (an IPv6 one in brackets), the port and the path:
    // exactly what the browser's WebSocket takes.
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = link->where.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    impl_->link = std::move(link);
    Impl::Link& made = *impl_->link;
    if (socket <= 0) {
        made.dead = true;
        impl_->push(
            TransportEvent::Kind::failed, StatusCode::EXCEPTION_ON_CONNECT, true,
            "cannot connect to " + made.where + ": the browser refused to open a WebSocket there");
        return;
    }
    made.socket = socket;
    emscripten_websocket_set_onopen_callback(socket, &made, &Impl::onOpen);
    emscripten_websocket_set_onmessage_callback(socket, &made, &Impl::onMessage);
    emscripten_websocket_set_onerror_callback(socket, &made, &Impl::onError);
    emscripten_websocket_set_onclose_callback(socket, &made, &Impl::onClose);
}

bool Connection::send(std::vector<std::uint8_t> frame, bool droppable) {
    Impl::Link* link = impl_->link.get();
    if (link == nullptr || link->dead || link->closing) return false;
    if (!link->isOpen) {
        if (link->earlyBytes + frame.size() > kMaxBacklog) return false;
        if (droppable && link->earlyBytes > kDroppableBacklog) return false;
        link->earlyBytes += frame.size();
        link->early.push_back(std::move(frame));
        return true;
    }
    unsigned long long buffered = 0;
    emscripten_websocket_get_buffered_amount(link->socket, &buffered);
    if (buffered + frame.size() > kMaxBacklog) return false;
    if (droppable && buffered > kDroppableBacklog) return false;
    if (emscripten_websocket_send_binary(link->socket, frame.data(),
                                         static_cast<std::uint32_t>(frame.size())) !=
        EMSCRIPTEN_RESULT_SUCCESS) {
        impl_->fail(*link, StatusCode::EXCEPTION, "the browser refused to send");
        return false;
    }
    return true;
}

void Connection::close() {
    Impl::Link* link = impl_->link.get();
    if (link == nullptr || link->dead || link->closing) return;
    link->closing = true;
    if (!link->isOpen) {  // nothing to hand-shake with yet
        impl_->finishClose(*link);
        return;
    }
    link->closeAskedAt = emscripten_get_now();
    emscripten_websocket_close(link->socket, kNormalClosure, "");
}

void Connection::abort() {
    if (impl_->link) {
        Impl::release(*impl_->link);
        impl_->link.reset();
    }
    impl_->events.clear();
}

// The browser has already delivered its events into the queue; what is left here are the two
// time limits the desktop link keeps with timers.
void Connection::poll() {
    Impl::Link* link = impl_->link.get();
    if (link != nullptr && !link->dead) {
        const double now = emscripten_get_now();
        if (!link->isOpen && !link->closing && now - link->startedAt > kOpenTimeoutMs) {
            impl_->fail(*link, StatusCode::EXCEPTION_ON_CONNECT, "timed out");
        } else if (link->closing && link->isOpen && now - link->closeAskedAt > kCloseTimeoutMs) {
            impl_->finishClose(*link);
        }
    }
    if (link != nullptr && link->dead) impl_->link.reset();
}

bool Connection::takeEvent(TransportEvent& event) {
    if (impl_->events.empty()) return false;
    event = std::move(impl_->events.front());
    impl_->events.pop_front();
    return true;
}

bool Connection::hasLink() const {
    return impl_->link != nullptr;
}

}  // namespace ExitGames::LoadBalancing::detail

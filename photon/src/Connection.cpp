#include "Connection.h"

#include <boost/asio/io_context.hpp>

#include <deque>
#include <optional>
#include <utility>

#include "LinkOver.h"
#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "TlsModule.h"

namespace ExitGames::LoadBalancing::detail {

// ws:// links run on this side's I/O context; wss:// links come from the TLS module and run on
// its own, polled from poll() as well.
struct Connection::Impl {
    explicit Impl(std::function<TlsModule()> find) : findTlsModule(std::move(find)) {}

    boost::asio::io_context ioc{1};
    std::deque<TransportEvent> events;
    std::function<TlsModule()> findTlsModule;
    std::optional<TlsModule> tlsModule;  // asked for on the first wss:// open
    std::unique_ptr<TlsLinks> tls;       // made on the first wss:// open, then shared
    std::shared_ptr<Link> link;

    // The wss:// links, made on first use; null with `why` set when there is no TLS module.
    TlsLinks* tlsLinks(std::string& why) {
        if (tls) return tls.get();
        if (!tlsModule) tlsModule = findTlsModule();
        if (tlsModule->makeLinks == nullptr) {
            why = tlsModule->error;
            return nullptr;
        }
        tls.reset(tlsModule->makeLinks(why));
        return tls.get();
    }
};

Connection::Connection() : Connection([] { return tlsModule(); }) {}

Connection::Connection(std::function<TlsModule()> findTlsModule)
    : impl_(std::make_unique<Impl>(std::move(findTlsModule))) {}

Connection::~Connection() {
    abort();
}

void Connection::open(const trelline::photon::ParsedServerUrl& url) {
    abort();
    const std::string where = trelline::photon::formatServerUrl(url);
    if (!url.secure) {
        impl_->link = std::make_shared<LinkOver<PlainLayer>>(impl_->ioc, impl_->events, url, where);
    } else {
        std::string why;
        TlsLinks* tls = impl_->tlsLinks(why);
        // Reported like any link that cannot be opened: the client's next service() hears it.
        if (tls == nullptr) {
            impl_->events.push_back(TransportEvent{TransportEvent::Kind::failed,
                                                   {},
                                                   StatusCode::EXCEPTION_ON_CONNECT,
                                                   true,
                                                   "cannot connect to " + where + ": " + why});
            return;
        }
        impl_->link = tls->makeLink(impl_->events, url, where);
    }
    impl_->link->start();
}

bool Connection::send(std::vector<std::uint8_t> frame, bool droppable) {
    // True means the frame was queued, not that it was written.
    return impl_->link != nullptr && impl_->link->enqueue(std::move(frame), droppable);
}

void Connection::close() {
    if (impl_->link) impl_->link->beginClose();
}

void Connection::abort() {
    if (impl_->link) {
        if (!impl_->link->isDead()) impl_->link->markDead();
        impl_->link.reset();
    }
    impl_->events.clear();
}

void Connection::poll() {
    impl_->ioc.poll();
    impl_->ioc.restart();
    if (impl_->tls) impl_->tls->poll();
    if (impl_->link && impl_->link->isDead()) impl_->link.reset();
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

#include "trelline/server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Lobby.h"
#include "Log.h"
#include "Session.h"

namespace trelline::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {
constexpr auto kTickInterval = 100ms;
constexpr auto kStopGrace = 2000ms;
}  // namespace

// One I/O context per thread, each session on one of them: a session's handlers never run in
// parallel (no strands needed) and the threads do not contend for one scheduler.
// Destruction order matters: the I/O contexts go first (dropping whatever handlers still hold
// sessions), while the lobby, the registry and the log that sessions use are still there.
struct Server::Impl {
    explicit Impl(Settings s)
        : settings(std::move(s)),
          log(settings.log, settings.verbose),
          lobby(settings, log),
          contexts(makeContexts(settings.threads)) {
        for (auto& context : contexts) guards.push_back(net::make_work_guard(*context));
    }

    static std::vector<std::unique_ptr<net::io_context>> makeContexts(int threads) {
        if (threads <= 0)
            threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
        std::vector<std::unique_ptr<net::io_context>> list;
        for (int i = 0; i < threads; ++i) list.push_back(std::make_unique<net::io_context>());
        return list;
    }

    using Guard = net::executor_work_guard<net::io_context::executor_type>;

    Settings settings;
    Log log;
    Lobby lobby;
    SessionRegistry registry;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<Guard> guards;
    tcp::acceptor acceptor{*contexts.front()};
    net::steady_timer ticker{*contexts.front()};
    std::size_t nextContext = 0;
    std::vector<std::thread> threads;
    std::atomic<std::uint64_t> nextId{1};
    std::atomic<bool> running{false};
    bool started = false;
    std::uint16_t port = 0;

    void accept() {
        net::io_context& home = *contexts[nextContext++ % contexts.size()];
        acceptor.async_accept(home, [this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) {
                if (ec != net::error::operation_aborted) {
                    log.line("accept failed: " + ec.message());
                    accept();
                }
                return;
            }
            // A hard stop far above the limit the hello check enforces, so sockets never run out.
            if (registry.count() > settings.maxClients + 64) {
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                const auto id = nextId++;
                auto session = std::make_shared<Session>(std::move(socket), id, lobby, registry,
                                                         settings, log);
                registry.add(id, session);
                session->start();
            }
            accept();
        });
    }

    void tick() {
        ticker.expires_after(kTickInterval);
        ticker.async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            lobby.tick(Clock::now());
            tick();
        });
    }
};

Server::Server(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

Server::~Server() {
    stop();
}

std::uint16_t Server::start() {
    Impl& s = *impl_;
    if (s.running) return s.port;
    if (s.started) throw std::runtime_error("a stopped server cannot be started again");
    s.started = true;
    boost::system::error_code ec;
    const auto address = net::ip::make_address(s.settings.address, ec);
    if (ec) throw std::runtime_error("not an IP address: " + s.settings.address);
    const tcp::endpoint endpoint(address, s.settings.port);
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
        throw std::runtime_error("cannot listen on " + s.settings.address + ":" +
                                 std::to_string(s.settings.port) + ": " + ec.message());
    }
    s.port = s.acceptor.local_endpoint().port();
    s.running = true;
    s.accept();
    net::post(s.ticker.get_executor(), [&s] { s.tick(); });
    const int threads = static_cast<int>(s.contexts.size());
    for (auto& context : s.contexts) s.threads.emplace_back([&context] { context->run(); });
    s.log.line("listening on " + s.settings.address + ":" + std::to_string(s.port) + " (" +
               std::to_string(threads) + " threads" +
               (s.settings.appId.empty() ? ", any application id accepted" : "") + ")");
    return s.port;
}

void Server::stop() {
    Impl& s = *impl_;
    if (!s.running.exchange(false)) return;
    net::post(s.acceptor.get_executor(), [&s] {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
    });
    net::post(s.ticker.get_executor(), [&s] { s.ticker.cancel(); });
    auto sessions = s.registry.all();
    for (const auto& session : sessions) session->shutdown();
    const auto count = sessions.size();
    sessions.clear();  // our references must not keep the sessions alive while we wait
    const bool clean = s.registry.waitUntilEmpty(kStopGrace);
    for (auto& context : s.contexts) context->stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    s.log.line("stopped; closed " + std::to_string(count) + " connections" +
               (clean ? "" : " (some did not finish their closing handshake)"));
}

bool Server::isRunning() const {
    return impl_->running;
}
std::uint16_t Server::port() const {
    return impl_->port;
}

}  // namespace trelline::server

/*
 * Accepts TCP connections and hands each to a Session on one of several event loops, with start()
 * and stop() as the controls. One front thread runs the acceptor: accept() rearms itself after
 * each connection, and open() creates the session, registers it and passes the socket to a
 * Handshake. start() works once per object. stop() asks the sessions to close, waits a limited
 * time for the registry to empty, then ends the front thread before the loops.
 */
#include "trelline/server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "Handshake.h"
#include "Lobby.h"
#include "Log.h"
#include "Session.h"

namespace trelline::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {
constexpr auto kTickInterval = 100ms;
// How often each loop looks at its connections' timeouts.
constexpr auto kSweepInterval = 100ms;
// Shorter than the five seconds a session allows for its closing handshake, so stop() can give up
// while slow clients still have time left.
constexpr auto kStopGrace = 2000ms;
}  // namespace

// One event loop per I/O thread, each connection on one of them once its WebSocket is open; the
// listening socket and the opening handshakes run on one more thread of their own.
// Destruction order matters: the accepting side and the loops go first (dropping whatever still
// holds sessions), while the lobby, the registry and the log that sessions use are still there.
struct Server::Impl {
    explicit Impl(Settings s)
        : settings(std::move(s)),
          log(settings.log, settings.verbose),
          lobby(settings, log),
          loops(makeLoops(settings.threads)) {
        // Only the first loop gets this callback, so the lobby has one ticking thread and lastTick
        // needs no lock.
        loops.front()->everySweep([this](Clock::time_point now) {
            if (now - lastTick < kTickInterval) return;
            lastTick = now;
            lobby.tick(now);
        });
    }

    // A positive setting is taken as it is. Otherwise the core count decides, within 1 to 4: 16
    // cores give 4 loops, and an unknown count, reported as 0, gives 1.
    static std::vector<std::unique_ptr<EventLoop>> makeLoops(int threads) {
        if (threads <= 0)
            threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
        std::vector<std::unique_ptr<EventLoop>> list;
        for (int i = 0; i < threads; ++i)
            list.push_back(std::make_unique<EventLoop>(kSweepInterval));
        return list;
    }

    // Declared first because the log, the lobby and the loops are built from it, and sessions are
    // handed a reference to it.
    Settings settings;
    Log log;
    Lobby lobby;
    SessionRegistry registry;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<std::thread> loopThreads;
    Clock::time_point lastTick{};  // loop 0 only

    HandshakeSet handshakes;  // front thread only; outlives the handlers that hold handshakes
    net::io_context front;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> frontWork;
    tcp::acceptor acceptor{front};
    std::thread frontThread;
    std::size_t nextLoop = 0;
    std::atomic<std::uint64_t> nextId{1};
    std::atomic<bool> running{false};
    bool started = false;
    std::uint16_t port = 0;

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) {
                // Closing the acceptor in stop() ends the pending accept with this code, which
                // breaks the chain; other errors are logged and accepting goes on.
                if (ec != net::error::operation_aborted) {
                    log.line("accept failed: " + ec.message());
                    accept();
                }
                return;
            }
            // A hard stop far above the limit the hello check enforces, so sockets never run out.
            if (registry.count() > settings.maxClients + 64) {
                // With maxClients at 100, a registry count of 164 still passes and 165 is closed
                // here, without a handshake. The count includes sessions whose handshake is not
                // finished.
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                open(std::move(socket));
            }
            accept();
        });
    }

    void open(tcp::socket socket) {
        boost::system::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        std::string remote =
            ec ? std::string("unknown address")
               : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
        const auto id = nextId++;
        // Loops are used in turn: with three, connections go to 0, 1, 2, 0 and so on.
        EventLoop& home = *loops[nextLoop++ % loops.size()];
        auto session =
            std::make_shared<Session>(id, home, lobby, registry, settings, log, std::move(remote));
        // Registered before the handshake starts, so stop() can find the session at that stage
        // too. The registry does not keep it alive; the owning pointer moves into the handshake.
        registry.add(id, session);
        std::make_shared<Handshake>(std::move(socket), std::move(session), handshakes, log)
            ->start();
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
    // Each step runs only if the one before succeeded, so ec holds the first failure for the
    // message below.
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
    // Read back from the socket, because with port 0 in the settings the system picks one.
    s.port = s.acceptor.local_endpoint().port();
    s.running = true;
    for (auto& loop : s.loops) s.loopThreads.emplace_back([&loop] { loop->run(); });
    // Keeps front.run() from returning when it has nothing pending.
    s.frontWork.emplace(net::make_work_guard(s.front));
    s.accept();
    s.frontThread = std::thread([&s] { s.front.run(); });
    const int threads = static_cast<int>(s.loops.size());
    s.log.line("listening on " + s.settings.address + ":" + std::to_string(s.port) + " (" +
               std::to_string(threads) + " threads" +
               (s.settings.appId.empty() ? ", any application id accepted" : "") + ")");
    return s.port;
}

void Server::stop() {
    Impl& s = *impl_;
    // The exchange lets one caller through; a second call returns at once, even while the first is
    // still stopping.
    if (!s.running.exchange(false)) return;
    // The acceptor and the handshake set belong to the front thread, so they are closed there.
    net::post(s.front, [&s] {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
        s.handshakes.cancelAll();
    });
    auto sessions = s.registry.all();
    for (const auto& session : sessions) session->shutdown();
    const auto count = sessions.size();
    sessions.clear();  // our references must not keep the sessions alive while we wait
    const bool clean = s.registry.waitUntilEmpty(kStopGrace);
    s.frontWork.reset();
    s.front.stop();
    s.frontThread.join();
    // All loops are told to stop before the first join, so they wind down side by side.
    for (auto& loop : s.loops) loop->stop();
    for (auto& t : s.loopThreads) t.join();
    s.loopThreads.clear();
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

#include "trelline/server/Server.h"

#include <sched.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ConnectionLimits.h"
#include "EventLoop.h"
#include "Lobby.h"
#include "Log.h"
#include "Session.h"
#include "WebRoot.h"
#include "trelline/server/TlsSupport.h"

namespace trelline::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {
constexpr auto kTickInterval = 100ms;
// How often each loop looks at its connections' timeouts.
constexpr auto kSweepInterval = 100ms;
constexpr auto kStopGrace = 2000ms;
// How long accepting rests after it failed (out of descriptors, most likely) before it tries
// again: a connection waits in the listen queue meanwhile, and the thread does not spin.
constexpr auto kAcceptPause = 100ms;
// Refused connections are logged at most this often; the others are counted in the next line.
constexpr auto kRefusalLogInterval = 1s;
}  // namespace

// One loop per CPU the process may run on: the players' frames come in bursts (their clients'
// frames tick), and a burst spread over more loops is through sooner, also while other work keeps
// some of the CPUs busy. At most 64, so that a very large machine does not get hundreds of loops
// waking for their sweeps.
int defaultThreads() {
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    return std::clamp(cpus, 1, 64);
}

// One event loop per I/O thread, each connection on one of them from its accept; the listening
// socket runs on one more thread of its own.
// Destruction order matters: the accepting side and the loops go first (dropping whatever still
// holds sessions), while the lobby, the registry and the log that sessions use are still there.
struct Server::Impl {
    Impl(Settings s, const TlsSupport* tlsImplementation)
        : settings(std::move(s)),
          tlsSupport(tlsImplementation),
          log(settings.log, settings.verbose),
          lobby(settings, log),
          loops(makeLoops(settings.threads)) {
        loops.front()->everySweep([this](Clock::time_point now) {
            if (now - lastTick < kTickInterval) return;
            lastTick = now;
            lobby.tick(now);
        });
    }

    static std::vector<std::unique_ptr<EventLoop>> makeLoops(int threads) {
        if (threads <= 0) threads = defaultThreads();
        std::vector<std::unique_ptr<EventLoop>> list;
        for (int i = 0; i < threads; ++i)
            list.push_back(std::make_unique<EventLoop>(kSweepInterval));
        return list;
    }

    Settings settings;
    const TlsSupport* tlsSupport;  // none: plain ws:// only
    Log log;
    Lobby lobby;
    ConnectionLimits limits{settings};
    std::unique_ptr<TlsContext> tls;  // with a certificate: every session is made from it
    SessionRegistry registry;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<std::thread> loopThreads;
    Clock::time_point lastTick{};  // loop 0 only

    net::io_context front;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> frontWork;
    tcp::acceptor acceptor{front};
    std::thread frontThread;
    // Front thread only.
    net::steady_timer acceptPause{front};
    std::optional<Clock::time_point> pausedSince;  // accepting rests after a failure
    Clock::time_point lastRefusalLine{};
    int refusalsNotLogged = 0;
    std::size_t nextLoop = 0;
    std::atomic<std::uint64_t> nextId{1};
    std::atomic<bool> running{false};
    bool started = false;
    std::uint16_t port = 0;
    std::unique_ptr<WebRoot> web;  // the web root's HTTP server, when the settings name one
    std::uint16_t webPort = 0;

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted) return;
            if (ec) return pauseAccepting(ec);
            if (pausedSince) {
                const auto paused = std::chrono::duration_cast<std::chrono::milliseconds>(
                    Clock::now() - *pausedSince);
                log.line("accept resumed after " + std::to_string(paused.count()) + " ms");
                pausedSince.reset();
            }
            admit(std::move(socket));
            accept();
        });
    }

    // Whatever made accepting fail (most often no descriptor left: EMFILE, ENFILE) would make it
    // fail again at once, so it rests a moment; one line per episode says so.
    void pauseAccepting(const boost::system::error_code& ec) {
        if (!pausedSince) {
            pausedSince = Clock::now();
            log.line("accept paused: " + ec.message() + " (trying again every " +
                     std::to_string(kAcceptPause.count()) + " ms)");
        }
        acceptPause.expires_after(kAcceptPause);
        acceptPause.async_wait([this](boost::system::error_code waited) {
            if (!waited && acceptor.is_open()) accept();
        });
    }

    void admit(tcp::socket socket) {
        boost::system::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        if (ec) return;  // gone already; closed with the socket
        auto place = limits.admit(endpoint.address());
        if (auto* refusal = std::get_if<ConnectionLimits::Refusal>(&place)) {
            socket.close(ec);
            return logRefusal(refusal->reason);
        }
        const auto id = nextId++;
        EventLoop& home = *loops[nextLoop++ % loops.size()];
        auto session = std::make_shared<Session>(
            id, home, lobby, registry, settings, log,
            endpoint.address().to_string() + ":" + std::to_string(endpoint.port()));
        const int fd = socket.release(ec);
        if (ec) {
            log.line(session->label() + " dropped: cannot take over its socket (" + ec.message() +
                     ")");
            return;
        }
        registry.add(id, session);
        session->attach(fd, std::move(std::get<ConnectionLimits::Ticket>(place)), tls.get());
    }

    // Somebody opening connections as fast as they are refused must not fill the log.
    void logRefusal(const std::string& reason) {
        const auto now = Clock::now();
        if (now - lastRefusalLine < kRefusalLogInterval) {
            ++refusalsNotLogged;
            return;
        }
        std::string line = reason;
        if (refusalsNotLogged > 0)
            line += " (and " + std::to_string(refusalsNotLogged) +
                    " more refused since the last such line)";
        log.line(line);
        lastRefusalLine = now;
        refusalsNotLogged = 0;
    }
};

Server::Server(Settings settings, const TlsSupport* tls)
    : impl_(std::make_unique<Impl>(std::move(settings), tls)) {}

Server::~Server() {
    stop();
}

std::uint16_t Server::start() {
    Impl& s = *impl_;
    if (s.running) return s.port;
    if (s.started) throw std::runtime_error("a stopped server cannot be started again");
    s.started = true;
    // Before the socket: a server told to encrypt never listens without it.
    if (s.settings.tlsCertFile.empty() != s.settings.tlsKeyFile.empty())
        throw std::runtime_error("TLS needs both a certificate file and a key file");
    if (!s.settings.tlsCertFile.empty()) {
        // Never plain text in place of the encryption asked for.
        if (s.tlsSupport == nullptr)
            throw std::runtime_error("cannot serve wss:// with " + s.settings.tlsCertFile +
                                     ": this server was built without TLS");
        s.tls = s.tlsSupport->load(s.settings.tlsCertFile, s.settings.tlsKeyFile);
    }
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
    if (!s.settings.webRoot.empty()) {
        s.web = std::make_unique<WebRoot>(s.settings.webRoot, s.log);
        try {
            s.webPort = s.web->start(s.settings.address, s.settings.webPort);
        } catch (const std::exception&) {
            boost::system::error_code ignored;
            s.acceptor.close(ignored);
            throw;
        }
    }
    s.running = true;
    for (auto& loop : s.loops) s.loopThreads.emplace_back([&loop] { loop->run(); });
    s.frontWork.emplace(net::make_work_guard(s.front));
    s.accept();
    s.frontThread = std::thread([&s] { s.front.run(); });
    const int threads = static_cast<int>(s.loops.size());
    s.log.line("listening on " + s.settings.address + ":" + std::to_string(s.port) + " (" +
               std::to_string(threads) + " threads" + (s.tls ? ", TLS" : "") +
               (s.settings.appId.empty() ? ", any application id accepted" : "") + ")");
    return s.port;
}

void Server::stop() {
    Impl& s = *impl_;
    if (!s.running.exchange(false)) return;
    if (s.web) s.web->stop();
    net::post(s.front, [&s] {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptPause.cancel();
    });
    auto sessions = s.registry.all();
    for (const auto& session : sessions) session->shutdown();
    const auto count = sessions.size();
    sessions.clear();  // our references must not keep the sessions alive while we wait
    const bool clean = s.registry.waitUntilEmpty(kStopGrace);
    s.frontWork.reset();
    s.front.stop();
    s.frontThread.join();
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
std::uint16_t Server::webPort() const {
    return impl_->webPort;
}

}  // namespace trelline::server

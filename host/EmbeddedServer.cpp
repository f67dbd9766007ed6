#include "EmbeddedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "trelline/photon/ServerUrl.h"
#include "trelline/server/Server.h"

namespace host {

namespace {

constexpr const char* kTag = "trelline";
constexpr const char* kServerTag = "room server";
// Loopback answers or refuses at once; this only bounds the wait on a listener whose queue of
// connections to accept is full.
constexpr std::chrono::milliseconds kProbeLimit{250};

// Closes the descriptor when it goes out of scope.
struct SocketCloser {
    int fd;
    ~SocketCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string> loopbackListenAddress(const std::string& url) {
    const auto parsed = trelline::photon::parseServerUrl(url);
    // The server started here speaks plain ws:// only.
    if (!parsed || parsed->secure || !trelline::photon::isLoopbackHost(parsed->host))
        return std::nullopt;
    // A loopback address is all digits, dots and colons; the one loopback name is localhost.
    if (parsed->host.find_first_not_of("0123456789.:") != std::string::npos)
        return std::string("127.0.0.1");
    return parsed->host;
}

ProbeResult probeTcp(const std::string& ip, std::uint16_t port, std::chrono::milliseconds limit) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // The text decides the family: IPv4 is tried first, then IPv6. A failed inet_pton writes
    // nothing, so the second attempt still finds zeroed storage.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
               inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        return ProbeResult::unknown;
    }
    // Non-blocking, so that connect() returns at once with EINPROGRESS and the poll below can
    // bound the wait.
    const SocketCloser socket{
        ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return ProbeResult::unknown;
    int error = 0;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd waiting{socket.fd, POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(limit.count()));
            if (ready <= 0) return ProbeResult::unknown;
            socklen_t size = sizeof error;
            // A socket turns writable when the connection fails as well as when it succeeds.
            // SO_ERROR tells which: 0 for connected, ECONNREFUSED when nothing listens.
            if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                return ProbeResult::unknown;
        }
    }
    if (error == 0) return ProbeResult::answered;
    return error == ECONNREFUSED ? ProbeResult::refused : ProbeResult::unknown;
}

EmbeddedServer::EmbeddedServer(Report report) : report_(std::move(report)) {
    if (!report_) {
        report_ = [](engine::LogLevel level, const std::string& tag, const std::string& line) {
            engine::log(level, tag, line);
        };
    }
}

EmbeddedServer::~EmbeddedServer() {
    // Once the hook is replaced, prepare() is no longer running nor will it run again.
    if (hookInstalled_) trelline::photon::setBeforeConnectHook({});
    stop();
}

void EmbeddedServer::installAsConnectHook() {
    // The hook holds a bare pointer to this object, which is why the destructor has to replace it.
    trelline::photon::setBeforeConnectHook([this](const std::string& url) { prepare(url); });
    hookInstalled_ = true;
}

void EmbeddedServer::prepare(const std::string& url) {
    if (server_ && url == serverUrl_) return;
    const auto address = loopbackListenAddress(url);
    const auto parsed = trelline::photon::parseServerUrl(url);
    if (!address || !parsed) {
        reportOnce(engine::LogLevel::Info, "using the room server at " + url);
        return;
    }
    if (probeTcp(*address, parsed->port, kProbeLimit) != ProbeResult::refused) {
        reportOnce(engine::LogLevel::Info, "using the room server at " + url);
        return;
    }
    stop();
    trelline::server::Settings settings;
    settings.address = *address;
    settings.port = parsed->port;
    // A server inside the game serves the players of one machine or one room: a few loops do, and
    // more would only wake the game's cores for their sweeps.
    settings.threads = std::min(trelline::server::defaultThreads(), 4);
    settings.log = [report = report_](const std::string& line) {
        report(engine::LogLevel::Info, kServerTag, line);
    };
    auto server = std::make_unique<trelline::server::Server>(std::move(settings));
    try {
        server->start();
    } catch (const std::exception& e) {
        // Most often another program started one between the check and the listen: use it.
        if (probeTcp(*address, parsed->port, kProbeLimit) != ProbeResult::refused) {
            reportOnce(engine::LogLevel::Info, "using the room server at " + url);
        } else {
            reportOnce(engine::LogLevel::Warning,
                       "cannot start a room server on " + url + ": " + e.what());
        }
        return;
    }
    server_ = std::move(server);
    serverUrl_ = url;
    reportOnce(engine::LogLevel::Info, "started a room server in this program on " + url);
}

bool EmbeddedServer::isRunning() const {
    return server_ != nullptr;
}

std::uint16_t EmbeddedServer::port() const {
    return server_ ? server_->port() : 0;
}

void EmbeddedServer::stop() {
    if (!server_) return;
    server_->stop();
    server_.reset();
    serverUrl_.clear();
}

// Compares with the previous line only: the sequence A, A, B, A is reported as A, B, A.
void EmbeddedServer::reportOnce(engine::LogLevel level, const std::string& line) {
    if (line == lastReport_) return;
    lastReport_ = line;
    report_(level, kTag, line);
}

}  // namespace host

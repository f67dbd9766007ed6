/*
 * Runs a small HTTP file server on one thread of its own. WebRoot::start binds the port and
 * launches the thread, Impl::accept creates an HttpConnection for each client it admits, and that
 * object loops through reading a request, answering it and reading the next, or drains and closes.
 * Handlers hold a shared_ptr to their connection, so it lives as long as an operation is pending.
 * The connection set and the acceptor belong to the io thread while it runs, which is why
 * WebRoot::stop posts its work there and then joins.
 */
#include "WebRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "WebContentType.h"
#include "WebPath.h"

namespace trelline::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {

// A request must arrive whole within this time; also how long an idle connection is kept.
constexpr auto kRequestTimeout = 15s;
// Writing one answer (a file of a few megabytes, to a slow browser) may take this long.
constexpr auto kWriteTimeout = 120s;
// After an error answer the rest of what the client sent is read and dropped, for this long and
// up to this much, before the connection is closed: closing with unread bytes makes the system
// reset the connection, and the client may then lose the answer.
constexpr auto kDrainTimeout = 2s;
constexpr std::size_t kMaxDrainBytes = 1024 * 1024;
constexpr const char* kServerName = "trelline-server";

}  // namespace

// Declared ahead because Impl holds pointers to connections, while the class body needs Impl
// complete.
class HttpConnection;

// No lock guards these members: once the thread runs, its handlers alone use the acceptor and the
// live set, and the running flag is touched only by start and stop.
struct WebRoot::Impl {
    Impl(std::filesystem::path dir, Log& logTo) : folder(std::move(dir)), log(logTo) {}

    std::filesystem::path folder;  // canonical once started
    Log& log;
    // Io thread only. Declared before the context: connections still held by its handlers at
    // destruction take themselves out of here.
    std::set<HttpConnection*> live;
    // The 1 is a concurrency hint: a single thread runs this context.
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    bool running = false;

    void accept();
};

namespace {

// The remote endpoint cannot be read once the peer has gone, so the label then falls back to a
// general one instead of throwing.
std::string describe(const tcp::socket& socket) {
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "http client";
    return "http " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

// One browser connection: requests read and answered one at a time, kept alive between them
// when the browser asks for it.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
  public:
    HttpConnection(tcp::socket socket, WebRoot::Impl& owner)
        : label_(describe(socket)), stream_(std::move(socket)), owner_(owner) {
        // A raw pointer, so the set does not keep the connection alive; the destructor takes it
        // out again.
        owner_.live.insert(this);
    }
    ~HttpConnection() { owner_.live.erase(this); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Not part of the constructor, because shared_from_this works only once a shared_ptr owns the
    // object.
    void start() { readRequest(); }

    // Pending operations end with an error and their handlers let go of the connection later.
    // Nothing is destroyed inside this call, so stop can walk the live set while calling it.
    void closeNow() {
        boost::system::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

  private:
    void readRequest() {
        // A parser serves one message, so each request gets a new one. The buffer is kept, since
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(WebRoot::kMaxHeaderBytes));
        parser_->body_limit(0);
        // One deadline covers both the idle wait and the arrival of the whole header.
        stream_.expires_after(kRequestTimeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        // The client left, stayed silent too long, or the connection was closed from this side: no
        // answer is sent.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset ||
            ec == net::error::eof) {
            return closeNow();
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(http::status::request_header_fields_too_large,
                          "the request header is larger than " +
                              std::to_string(WebRoot::kMaxHeaderBytes) + " bytes");
        // A body is refused as soon as its length is read, before the rest of the header; the
        // request line is known by then.
        if (ec == http::error::body_limit || ec == http::error::unexpected_body) {
            // The method is judged first, so a POST with a body gets 405 and not 413.
            const http::verb method = parser_->get().method();
            if (method != http::verb::get && method != http::verb::head)
                return refuseMethod(parser_->get().method_string());
            return refuse(http::status::payload_too_large, "a request body is not accepted");
        }
        if (ec) return refuse(http::status::bad_request, "not an HTTP request: " + ec.message());
        answer(parser_->get());
    }

    void answer(const http::request<http::empty_body>& request) {
        const http::verb method = request.method();
        if (method != http::verb::get && method != http::verb::head)
            return refuseMethod(request.method_string());
        // A view into the parser's request, valid until readRequest replaces the parser.
        const std::string_view target(request.target().data(), request.target().size());
        auto resolved = resolveWebPath(owner_.folder, target);
        if (auto* refusal = std::get_if<WebPathRefusal>(&resolved)) {
            owner_.log.detail(label_ + " " + std::string(target.substr(0, 200)) + ": " +
                              std::to_string(refusal->status) + ", " + refusal->why);
            return refuse(static_cast<http::status>(refusal->status), refusal->why,
                          request.keep_alive());
        }
        const std::filesystem::path& file = std::get<std::filesystem::path>(resolved);
        // The path has no symbolic link left (it is canonical); O_NOFOLLOW refuses one put there
        // since.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info {};
        // The checks and the size come from the open descriptor, so they describe the very file
        // that is sent, even if the path is given to another file meanwhile.
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0) ::close(fd);
            return refuse(http::status::not_found, "no such file", request.keep_alive());
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        const std::string_view type = contentTypeFor(file);
        owner_.log.detail(
            label_ + " " + std::string(method == http::verb::head ? "HEAD " : "GET ") +
            std::string(target.substr(0, 200)) + ": 200, " + std::to_string(size) + " bytes");
        // HEAD needs only the size: the header carries the length a GET would have, and no body
        // follows.
        if (method == http::verb::head) {
            ::close(fd);
            auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok,
                                                                               request.version());
            describeFile(*response, type, request.keep_alive());
            response->content_length(size);
            return send(std::move(response));
        }
        beast::file_posix opened;
        opened.native_handle(fd);  // owns it from here
        http::file_body::value_type body;
        beast::error_code ec;
        // Takes over the open file and reads its size, from which prepare_payload later sets the
        // Content-Length.
        body.reset(std::move(opened), ec);
        if (ec) return refuse(http::status::not_found, "cannot read the file", false);
        auto response = std::make_shared<http::response<http::file_body>>(
            std::piecewise_construct, std::make_tuple(std::move(body)),
            std::make_tuple(http::status::ok, request.version()));
        describeFile(*response, type, request.keep_alive());
        response->prepare_payload();
        send(std::move(response));
    }

    template <class Response>
    static void describeFile(Response& response, std::string_view type, bool keepAlive) {
        response.set(http::field::server, kServerName);
        response.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        // A rebuilt page is fetched again rather than taken from the browser's cache.
        response.set(http::field::cache_control, "no-cache");
        response.set("X-Content-Type-Options", "nosniff");
        // Depends on the version set at construction: HTTP/1.0 needs an explicit keep-alive field,
        // HTTP/1.1 an explicit close.
        response.keep_alive(keepAlive);
    }

    // Closes the connection after the answer, because a body sent with the method has not been
    // read and would be taken for the next request.
    void refuseMethod(beast::string_view method) {
        owner_.log.detail(label_ + " method " + std::string(method.substr(0, 32)) + ": 405");
        auto response =
            errorResponse(http::status::method_not_allowed, "only GET and HEAD are served", false);
        // HTTP requires a 405 answer to list the methods that are allowed.
        response->set(http::field::allow, "GET, HEAD");
        send(std::move(response));
    }

    // An error answer; the connection stays open after it only when `keepAlive` (the request
    // itself was well formed).
    void refuse(http::status status, const std::string& why, bool keepAlive = false) {
        if (!keepAlive)
            owner_.log.detail(label_ + ": " + std::to_string(static_cast<int>(status)) + ", " +
                              why);
        send(errorResponse(status, why, keepAlive));
    }

    static std::shared_ptr<http::response<http::string_body>> errorResponse(http::status status,
                                                                            const std::string& why,
                                                                            bool keepAlive) {
        // 11 stands for HTTP/1.1.
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set("X-Content-Type-Options", "nosniff");
        // Gives for example "404 Not Found: no such file".
        response->body() = std::to_string(static_cast<int>(status)) + " " +
                           std::string(http::obsolete_reason(status)) + ": " + why + "\n";
        response->keep_alive(keepAlive);
        // Must follow the body, whose size it writes as the Content-Length.
        response->prepare_payload();
        return response;
    }

    template <class Response>
    void send(std::shared_ptr<Response> response) {
        stream_.expires_after(kWriteTimeout);
        const bool keepAlive = response->keep_alive();
        // async_write keeps only a reference to the message, so the handler captures the
        // shared_ptr to hold it until the write ends. The next read starts from the handler, which
        // keeps answers in the order of their requests.
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
                if (ec) return self->closeNow();
                if (!keepAlive) return self->drainThenClose();
                self->readRequest();
            });
    }

    void drainThenClose() {
        boost::system::error_code ignored;
        // Ends only the sending side: the client sees the end of the answer while its own bytes
        // can still be read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once for the whole drain and not renewed by drain, so a client that trickles bytes
        // cannot stretch it.
        stream_.expires_after(kDrainTimeout);
        drain();
    }

    void drain() {
        stream_.async_read_some(
            net::buffer(drainBuffer_),
            [self = shared_from_this()](beast::error_code ec, std::size_t read) {
                self->drained_ += read;
                // 256 full reads of 4096 bytes reach the limit exactly; the next byte read passes
                // it and closes.
                if (ec || self->drained_ > kMaxDrainBytes) return self->closeNow();
                self->drain();
            });
    }

    // Must stay declared before stream_: members are initialised in this order, and the label is
    // read from the socket before it is moved away.
    std::string label_;
    beast::tcp_stream stream_;
    WebRoot::Impl& owner_;
    // The argument is an upper limit of 16384 bytes, not an allocation; it leaves room beyond the
    // largest header allowed.
    beast::flat_buffer buffer_{2 * WebRoot::kMaxHeaderBytes};
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::array<char, 4096> drainBuffer_{};
    std::size_t drained_ = 0;
};

// Each completion starts the next accept, except after the acceptor is closed, which ends the
// chain.
void WebRoot::Impl::accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (!ec) {
            // With 256 connections live, the next one is closed without an HTTP answer.
            if (static_cast<int>(live.size()) >= kMaxConnections) {
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                // The temporary shared_ptr ends with this line; the read handler started by start
                // then holds the connection.
                std::make_shared<HttpConnection>(std::move(socket), *this)->start();
            }
        }
        accept();
    });
}

WebRoot::WebRoot(std::filesystem::path folder, Log& log)
    : impl_(std::make_unique<Impl>(std::move(folder), log)) {}

// Stopping joins the thread, and destroying a std::thread that is still joinable would end the
// program.
WebRoot::~WebRoot() {
    stop();
}

std::uint16_t WebRoot::start(const std::string& address, std::uint16_t port) {
    Impl& s = *impl_;
    std::error_code fsError;
    const std::filesystem::path folder = std::filesystem::canonical(s.folder, fsError);
    if (fsError || !std::filesystem::is_directory(folder, fsError))
        throw std::runtime_error("--web-root " + s.folder.string() + " is not a folder");
    // resolveWebPath needs a canonical root to compare with, so the resolved folder replaces the
    // given one before any request is read.
    s.folder = folder;
    boost::system::error_code ec;
    const auto ip = net::ip::make_address(address, ec);
    if (ec) throw std::runtime_error("not an IP address: " + address);
    const tcp::endpoint endpoint(ip, port);
    s.acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec keeps the first error for the
    // message.
    if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
        throw std::runtime_error("cannot serve the web root on " + address + ":" +
                                 std::to_string(port) + ": " + ec.message());
    }
    // Asked of the socket, because with port 0 the system has chosen the number.
    const std::uint16_t bound = s.acceptor.local_endpoint().port();
    // Queued before the thread starts: run returns at once when the context has no work.
    s.accept();
    s.running = true;
    s.thread = std::thread([&s] { s.io.run(); });
    s.log.line("serving the files of " + folder.string() + " over HTTP on " + address + ":" +
               std::to_string(bound));
    return bound;
}

void WebRoot::stop() {
    Impl& s = *impl_;
    // Makes a second call, or a stop without a successful start, do nothing.
    if (!s.running) return;
    s.running = false;
    net::post(s.io, [&s] {
        boost::system::error_code ignored;
        s.acceptor.close(ignored);
        for (HttpConnection* connection : s.live) connection->closeNow();
        // Ends run without waiting for the aborted handlers; those left are destroyed with the
        // context and release their connections then.
        s.io.stop();
    });
    // Waits for the io thread, so stop must not be called from one of its handlers.
    s.thread.join();
}

}  // namespace trelline::server

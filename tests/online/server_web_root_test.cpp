// trelline-server --web-root: the page's files over HTTP from the real server process, spoken to
// over raw sockets so that targets a browser would tidy up (.., %2F, NUL) reach the server as
// written. Which targets serve which file, content types, HEAD, the methods refused, bounded
// requests, keep-alive and the room server still answering beside it.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "photon_test_client.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
using namespace server_test;
using testing::HasSubstr;

struct Response {
    int status = 0;                              // 0: no answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// A TCP connection to the web port.
class RawConnection {
  public:
    // A failed connect does not throw; the result is kept for connected(), and the test decides
    // what it means.
    explicit RawConnection(std::uint16_t port) {
        // SOCK_CLOEXEC keeps the descriptor out of programs started later by this process. A
        // server process that inherited it would hold the connection open after this object closed
        // its own end.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    // The object owns its descriptor; a copy would close the same number twice, possibly after it
    // had been given to another socket.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool connected() const { return connected_; }

    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A single call may accept just part of a large request, so the loop continues from
            // `done`. MSG_NOSIGNAL turns a connection the server has already closed into an error
            // return, where SIGPIPE would otherwise end the whole test program.
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until the server closes the connection, or the deadline.
    std::string readUntilClosed(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string bytes;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // Waits at most 100 ms at a time, so the deadline is looked at again even when the
            // server sends nothing.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero is an orderly end and a negative result an error such as a reset; both count as
            // closed. When the deadline passes instead, closed_ stays false and the caller gets
            // the bytes read so far, which is how a test tells the two apart.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    [[nodiscard]] bool closedByServer() const { return closed_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

// Splits what came back into responses; a HEAD answer has no body whatever its Content-Length.
std::vector<Response> parseResponses(std::string bytes, bool head = false) {
    std::vector<Response> responses;
    while (!bytes.empty()) {
        const auto headerEnd = bytes.find("\r\n\r\n");
        // An incomplete header, or below a line that does not start as HTTP/1.1, ends the parsing
        // without an error. The caller notices by getting fewer responses than it expected.
        if (headerEnd == std::string::npos) break;
        Response response;
        std::istringstream header(bytes.substr(0, headerEnd));
        std::string line;
        std::getline(header, line);
        if (line.rfind("HTTP/1.1 ", 0) != 0) break;
        // "HTTP/1.1 " has 9 characters, so the status is the three that follow: "HTTP/1.1 404 Not
        // Found" gives 404.
        response.status = std::stoi(line.substr(9, 3));
        while (std::getline(header, line)) {
            // getline splits at the line feed and leaves the carriage return. The last header line
            // has none, because the text was cut just before the closing CR LF pair, hence the
            // test.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // Header names are case-insensitive, so they are stored in one form and tests look
            // them up in lower case. The cast to unsigned char is needed because tolower is
            // undefined for negative values.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            response.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        bytes.erase(0, headerEnd + 4);
        // With no Content-Length, or for HEAD, the body counts as empty and the next response is
        // expected right after the blank line.
        const std::size_t length = head || !response.headers.contains("content-length")
                                       ? 0
                                       : std::stoul(response.headers["content-length"]);
        // substr stops at the end of the data, so a body that was cut short comes out shorter than
        // announced, and the comparison in the test shows it.
        response.body = bytes.substr(0, length);
        bytes.erase(0, std::min(length, bytes.size()));
        responses.push_back(std::move(response));
    }
    return responses;
}

// Each line in extraHeaders must bring its own CR LF. The closing "Connection: close" makes the
// server end the connection after its answer; without it readUntilClosed would wait for the
// server's timeout or its own limit.
std::string request(const std::string& method, const std::string& target,
                    const std::string& extraHeaders = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Connection: close\r\n\r\n";
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when the function returns. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A page folder like the web build's, with a secret beside it that must never be served, and
// symbolic links that point inside and out of it.
class WebRootFolder {
  public:
    WebRootFolder() {
        // The process id and a random number keep test programs running at the same time out of
        // each other's folders.
        const auto unique =
            std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
        base_ = fs::temp_directory_path() / ("trelline-web-root-" + unique);
        // What is served is one level below the folder made here. That leaves a place for
        // secret.txt which belongs to the test, lies outside the page and is reached by a single
        // "..".
        root_ = base_ / "page";
        writeFile(root_ / "trelline.html", "<!doctype html><title>Trelline</title>");
        writeFile(root_ / "trelline.js", "var Module = {};");
        // The length is given because the bytes start with a zero, which would otherwise make an
        // empty string.
        writeFile(root_ / "trelline.wasm", std::string("\0asm\1\0\0\0", 8));
        writeFile(root_ / "trelline.data", bigFile());
        // The files from here on hold a few marker bytes, not real pictures, fonts or sounds, so
        // the content types expected later have to follow from the file names.
        writeFile(root_ / "res/chalk_X.png", "\x89PNG");
        writeFile(root_ / "res/Photo.JPG", "jpeg");
        writeFile(root_ / "res/comicbd.ttf", "font");
        writeFile(root_ / "res/chalk_Click.mp3", "ID3");
        writeFile(root_ / "res/notes.unknownkind", "?");
        writeFile(root_ / "res/with space.txt", "spaced");
        writeFile(root_ / "docs/index.html", "<p>docs</p>");
        writeFile(root_ / ".hidden", "hidden");
        writeFile(root_ / "sub/.git/config", "[core]");
        writeFile(base_ / "secret.txt", "the secret");
        // The two links that leave the page lead to the same secret, once as a file and once
        // through a folder. The third stays inside the page and has to work, so refusing symbolic
        // links altogether would fail a case too.
        fs::create_symlink(base_ / "secret.txt", root_ / "leak.txt");
        fs::create_directory_symlink(base_, root_ / "link-out");
        fs::create_symlink(root_ / "trelline.js", root_ / "link-in.js");
    }
    ~WebRootFolder() {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    WebRootFolder(const WebRootFolder&) = delete;
    WebRootFolder& operator=(const WebRootFolder&) = delete;

    [[nodiscard]] const fs::path& root() const { return root_; }

    // Three megabytes that are not all the same byte, so a cut or a mix-up shows.
    static std::string bigFile() {
        // The factor 131 is odd, so 256 neighbouring bytes all differ, and i / 4096 shifts the
        // pattern by one in each block. Bytes 0, 1 and 2 are 0, 131 and 6, while byte 4096 is 1
        // and not 0 again, so two neighbouring blocks that were swapped would not compare equal.
        std::string bytes(3 * 1024 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
        return bytes;
    }

  private:
    fs::path base_;
    fs::path root_;
};

// One server with a web root for the whole suite: the cases only read.
class WebRoot : public testing::Test {
  protected:
    // GoogleTest calls this once for each suite built on the fixture, so WebRoot, ServesFile and
    // RefusesTarget each get a folder and a server of their own, one after the other. The folder
    // comes first because the server is started with its path.
    static void SetUpTestSuite() {
        folder_ = new WebRootFolder();
        server_ = new ServerProcess(
            {"--web-root", folder_->root().string(), "--web-port", "0", "--verbose"});
        // Both waits for the server and learns its port, since --web-port 0 leaves the choice to
        // the system.
        const std::string line = server_->readStdoutLine(std::chrono::seconds(10));
        const auto colon = line.rfind(':');
        ASSERT_THAT(line, HasSubstr("serving " + folder_->root().string() + " on http://"));
        webPort_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }
    static void TearDownTestSuite() {
        // The server goes first, so the folder is not removed while it is still being served.
        delete server_;
        delete folder_;
    }

    // Sends the bytes over a fresh connection and collects what comes until the server closes it.
    // The request should therefore lead to a close, through "Connection: close" or a refusal;
    // otherwise the call can last the full 30 seconds.
    static std::vector<Response> exchange(const std::string& bytes, bool head = false) {
        RawConnection connection(webPort_);
        EXPECT_TRUE(connection.connected());
        connection.send(bytes);
        return parseResponses(connection.readUntilClosed(), head);
    }
    static Response get(const std::string& target) {
        const auto responses = exchange(request("GET", target));
        // With no answer at all the result has status 0, so the test fails on its status check
        // instead of reading the front of an empty vector.
        return responses.empty() ? Response{} : responses.front();
    }

    static inline WebRootFolder* folder_ = nullptr;
    static inline ServerProcess* server_ = nullptr;
    static inline std::uint16_t webPort_ = 0;
};

struct FileCase {
    const char* name;
    std::string target;
    std::string contentType;
    std::string body;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time, next to the one WebRoot already has.
class ServesFile : public WebRoot, public testing::WithParamInterface<FileCase> {};

TEST_P(ServesFile, WholeWithItsContentType) {
    Response response = get(GetParam().target);
    ASSERT_EQ(response.status, 200) << response.body;
    // operator[] gives an empty string for a header that is absent, so a missing header shows as a
    // mismatch and not as an exception.
    EXPECT_EQ(response.headers["content-type"], GetParam().contentType);
    EXPECT_EQ(response.headers["x-content-type-options"], "nosniff");
    EXPECT_EQ(response.body, GetParam().body);
}

// These targets must all end at a file in the page folder. The query is cut off before the lookup,
// %2E is decoded to a dot and %20 to a space, an extra slash and "." segments drop out, and a
// folder stands for its index.html with or without the final slash. The extension is matched
// without regard to case, and an unknown one is served as application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Targets, ServesFile,
    testing::Values(
        FileCase{"RootIsTheGamePage", "/", "text/html; charset=utf-8",
                 "<!doctype html><title>Trelline</title>"},
        FileCase{"Page", "/trelline.html", "text/html; charset=utf-8",
                 "<!doctype html><title>Trelline</title>"},
        FileCase{"PageWithParameters", "/trelline.html?server=ws%3A%2F%2Fh%3A9090&lang=es",
                 "text/html; charset=utf-8", "<!doctype html><title>Trelline</title>"},
        FileCase{"Script", "/trelline.js", "application/javascript", "var Module = {};"},
        FileCase{"WebAssembly", "/trelline.wasm", "application/wasm",
                 std::string("\0asm\1\0\0\0", 8)},
        FileCase{"PackedResources", "/trelline.data", "application/octet-stream",
                 WebRootFolder::bigFile()},
        FileCase{"Picture", "/res/chalk_X.png", "image/png", "\x89PNG"},
        FileCase{"ExtensionInCapitals", "/res/Photo.JPG", "image/jpeg", "jpeg"},
        FileCase{"Font", "/res/comicbd.ttf", "font/ttf", "font"},
        FileCase{"Sound", "/res/chalk_Click.mp3", "audio/mpeg", "ID3"},
        FileCase{"UnknownKind", "/res/notes.unknownkind", "application/octet-stream", "?"},
        FileCase{"PercentEncodedName", "/res/with%20space.txt", "text/plain; charset=utf-8",
                 "spaced"},
        FileCase{"EncodedLetters", "/trelline%2Ejs", "application/javascript", "var Module = {};"},
        FileCase{"DoubleSlash", "//trelline.js", "application/javascript", "var Module = {};"},
        FileCase{"DotSegment", "/./res/./chalk_X.png", "image/png", "\x89PNG"},
        FileCase{"FolderIndex", "/docs/", "text/html; charset=utf-8", "<p>docs</p>"},
        FileCase{"FolderIndexWithoutSlash", "/docs", "text/html; charset=utf-8", "<p>docs</p>"},
        FileCase{"LinkInsideTheFolder", "/link-in.js", "application/javascript",
                 "var Module = {};"}),
    [](const auto& param) { return std::string(param.param.name); });

struct RefusedCase {
    const char* name;
    std::string target;
    int status;
};

class RefusesTarget : public WebRoot, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusesTarget, WithItsStatusAndNothingOfTheFile) {
    Response response = get(GetParam().target);
    EXPECT_EQ(response.status, GetParam().status) << response.body;
    EXPECT_EQ(response.headers["content-type"], "text/plain; charset=utf-8");
    // The texts looked for are the contents of the files that must stay unread. They also occur in
    // several targets, such as /../secret.txt, so an error page that repeated the target would
    // fail here as well.
    EXPECT_THAT(response.body, testing::Not(HasSubstr("secret")));
    EXPECT_THAT(response.body, testing::Not(HasSubstr("[core]")));
    EXPECT_THAT(response.body, testing::Not(HasSubstr("hidden")));
}

// Status 400 is for targets refused by their form: any "..", an encoded slash or backslash,
// control characters, a broken escape, or no leading slash. This holds even where the path would
// stay inside, as /res/../trelline.js does. Well-formed targets that may not be served get the
// same 404 as a missing file, so the answer does not tell that a hidden file or an outside link
// exists. The long target has 3001 characters and gets 414.
INSTANTIATE_TEST_SUITE_P(
    Traversal, RefusesTarget,
    testing::Values(RefusedCase{"DotDot", "/../secret.txt", 400},
                    RefusedCase{"DotDotAfterAFolder", "/res/../../secret.txt", 400},
                    RefusedCase{"DotDotInsideTheFolder", "/res/../trelline.js", 400},
                    RefusedCase{"EncodedDotDot", "/%2e%2e/secret.txt", 400},
                    RefusedCase{"EncodedSlash", "/..%2fsecret.txt", 400},
                    RefusedCase{"EncodedSlashInsideTheFolder", "/res%2Fchalk_X.png", 400},
                    RefusedCase{"EncodedBackslash", "/..%5Csecret.txt", 400},
                    RefusedCase{"Backslash", "/..\\secret.txt", 400},
                    RefusedCase{"EncodedNul", "/trelline.js%00.html", 400},
                    RefusedCase{"EncodedControlCharacter", "/trelline%0a.js", 400},
                    RefusedCase{"BrokenEscape", "/trelline%2.js", 400},
                    RefusedCase{"NotAPath", "trelline.js", 400},
                    RefusedCase{"AbsoluteForm", "http://127.0.0.1/trelline.js", 400},
                    RefusedCase{"FileLinkLeavingTheFolder", "/leak.txt", 404},
                    RefusedCase{"FolderLinkLeavingTheFolder", "/link-out/secret.txt", 404},
                    RefusedCase{"FolderLinkItself", "/link-out/", 404},
                    RefusedCase{"HiddenFile", "/.hidden", 404},
                    RefusedCase{"HiddenFolder", "/sub/.git/config", 404},
                    RefusedCase{"EncodedHiddenFile", "/%2ehidden", 404},
                    RefusedCase{"Missing", "/missing.js", 404},
                    RefusedCase{"FolderIsNotListed", "/res/", 404},
                    RefusedCase{"FolderWithoutSlashIsNotListed", "/res", 404},
                    RefusedCase{"TooLong", "/" + std::string(3000, 'a'), 414}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WebRoot, HeadGivesTheHeadersOfGetWithoutTheBody) {
    RawConnection connection(webPort_);
    connection.send(request("HEAD", "/trelline.data"));
    const std::string bytes = connection.readUntilClosed();
    // Parsed as a HEAD answer: the Content-Length names three megabytes that are not supposed to
    // follow.
    const auto responses = parseResponses(bytes, true);
    ASSERT_EQ(responses.size(), 1u) << bytes.substr(0, 300);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(responses[0].headers.at("content-type"), "application/octet-stream");
    EXPECT_EQ(responses[0].headers.at("content-length"),
              std::to_string(WebRootFolder::bigFile().size()));
    // Checked on the raw bytes, since the parser skips bodies for HEAD. If the blank line starts
    // at byte 200, the answer must be exactly 204 bytes long.
    EXPECT_EQ(bytes.size(), bytes.find("\r\n\r\n") + 4) << "a body came after the headers";
}

TEST_F(WebRoot, OtherMethodsAreRefusedWithTheAllowedOnes) {
    // BREW is no registered method; it must get the same 405 with its Allow header as the known
    // ones, not a 400.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
        auto responses = exchange(request(method, "/trelline.js"));
        ASSERT_EQ(responses.size(), 1u) << method;
        EXPECT_EQ(responses[0].status, 405) << method;
        EXPECT_EQ(responses[0].headers["allow"], "GET, HEAD") << method;
    }
}

TEST_F(WebRoot, AHeaderLargerThanTheLimitIsRefusedAndTheConnectionClosed) {
    RawConnection connection(webPort_);
    // The filler alone is 102400 bytes. The result of send is not checked, because the server may
    // refuse and close before it has taken all of them.
    connection.send("GET /trelline.js HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " +
                    std::string(100 * 1024, 'x') + "\r\n\r\n");
    const auto responses = parseResponses(connection.readUntilClosed());
    EXPECT_TRUE(connection.closedByServer());
    ASSERT_FALSE(responses.empty());
    EXPECT_EQ(responses[0].status, 431);
    // Uses a new connection, as the refused one is closed.
    EXPECT_EQ(get("/trelline.js").status, 200) << "the server goes on serving";
}

TEST_F(WebRoot, ARequestBodyIsRefused) {
    // The five bytes of "hello" match the Content-Length, so the request is well formed and is
    // refused for having a body at all.
    const auto responses = exchange(
        "GET /trelline.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
        "Connection: close\r\n\r\nhello");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, 413);
    // The same body with POST gives 405 and not 413: the method is judged before the body.
    const auto posted = exchange(
        "POST /trelline.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
        "Connection: close\r\n\r\nhello");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].status, 405);
}

TEST_F(WebRoot, WhatIsNotHttpIsABadRequest) {
    const auto responses = exchange("HELLO THERE\r\n\r\n");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, 400);
}

TEST_F(WebRoot, ConnectionsStayOpenForTheNextRequest) {
    RawConnection connection(webPort_);
    // Three requests go out in one piece. The first two do not ask for a close, so the connection
    // has to outlive them, including the 404 in the middle; the third, from request(), does ask,
    // which lets the read end. The answers must come back in the order of the requests.
    connection.send(
        "GET /trelline.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "GET /missing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
        request("GET", "/res/chalk_X.png"));
    const auto responses = parseResponses(connection.readUntilClosed());
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[0].body, "var Module = {};");
    EXPECT_EQ(responses[1].status, 404);
    EXPECT_EQ(responses[2].body, "\x89PNG");
}

// A request trickled in (or never finished) does not hold a connection for ever.
TEST_F(WebRoot, AnUnfinishedRequestIsClosedAfterTheRequestTimeout) {
    RawConnection connection(webPort_);
    // Stops in the middle of a header line, so the server never has a complete request to answer
    // and only its timeout can end the connection.
    connection.send("GET /trelline.js HTTP/1.1\r\nHost: 127");
    // The 120 seconds are an upper limit for the test, not the server's timeout. The check is that
    // the server closes at all within them.
    connection.readUntilClosed(std::chrono::seconds(120));
    EXPECT_TRUE(connection.closedByServer());
}

TEST_F(WebRoot, TheRoomServerAnswersBesideIt) {
    TestClient client;
    // Connects to the room server's address, not to webPort_: the same process has to serve both.
    ASSERT_TRUE(client.connectTo(server_->url()));
    ASSERT_TRUE(serviceUntil({&client}, [&] { return client.sawPrefix("connectReturn 0"); }));
}

TEST(WebRootOption, AFolderThatIsNotThereStopsTheServerWithAClearError) {
    ServerProcess p(ServerProcess::RawTag{},
                    {"--port", "0", "--web-port", "0", "--web-root", "/nonexistent/page"});
    const auto status = p.waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    // Status 1 here, unlike the 2 that the program returns for TLS files it cannot use.
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_THAT(p.log(), HasSubstr("--web-root /nonexistent/page is not a folder"));
}

TEST(WebRootOption, AWebPortInUseStopsTheServerWithAClearError) {
    // Declared before both servers, so it is removed after they are gone.
    WebRootFolder folder;
    ServerProcess first({"--web-root", folder.root().string(), "--web-port", "0"});
    // Reading the line first makes sure that the port is already taken when the second server
    // tries it.
    const std::string line = first.readStdoutLine(std::chrono::seconds(10));
    const std::string taken = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
    // The room port is 0, so the two processes can only collide on the web port, which is the
    // error looked for.
    ServerProcess second(ServerProcess::RawTag{}, {"--port", "0", "--web-root",
                                                   folder.root().string(), "--web-port", taken});
    const auto status = second.waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_THAT(second.log(), HasSubstr("cannot serve the web root on 127.0.0.1:" + taken));
}

}  // namespace

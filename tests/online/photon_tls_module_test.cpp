// wss:// links come from the TLS module, a library loaded on the first wss:// link: a program
// that only opens ws:// links never maps OpenSSL, and without a usable module a wss:// link
// fails with a reason that names every place looked in, while ws:// goes on working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Connection.h"
#include "LoadBalancing-cpp/inc/ErrorCode.h"
#include "TlsModule.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;
namespace detail = ExitGames::LoadBalancing::detail;
using testing::HasSubstr;

const std::string kModuleFile = detail::kTlsModuleFileName;

std::string mappedFiles() {
    std::ifstream maps("/proc/self/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}
bool mapped(const std::string& file) {
    return mappedFiles().find("/" + file) != std::string::npos;
}

// A folder of its own under $TMPDIR, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/photon-tls-module-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string module() const { return path_ + "/" + kModuleFile; }

  private:
    std::string path_;
};

std::optional<detail::TransportEvent> nextEvent(detail::Connection& connection) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    detail::TransportEvent event;
    while (std::chrono::steady_clock::now() < deadline) {
        connection.poll();
        if (connection.takeEvent(event)) return event;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

trelline::photon::ParsedServerUrl url(const std::string& text) {
    auto parsed = trelline::photon::parseServerUrl(text);
    if (!parsed) throw std::runtime_error("not a URL: " + text);
    return *parsed;
}

// First in the file: a test run in a process of its own (as CTest runs them) starts with no
// module loaded; a run of the whole file may have loaded it already in an earlier test.
TEST(TlsModule, OpenSslIsMappedOnlyFromTheFirstWssLinkOn) {
    if (mapped(kModuleFile)) GTEST_SKIP() << "an earlier test in this process loaded the module";
    ASSERT_FALSE(mapped("libssl.so.3")) << "the room client links OpenSSL itself";
    ASSERT_FALSE(mapped("libcrypto.so.3")) << "the room client links OpenSSL itself";

    detail::Connection connection;
    connection.open(url("ws://127.0.0.1:1/"));  // nothing listens there
    auto event = nextEvent(connection);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, detail::TransportEvent::Kind::failed);
    EXPECT_FALSE(mapped("libssl.so.3")) << "a ws:// link loaded OpenSSL";
    EXPECT_FALSE(mapped(kModuleFile)) << "a ws:// link loaded the TLS module";

    connection.open(url("wss://127.0.0.1:1/"));
    EXPECT_TRUE(mapped(kModuleFile));
    EXPECT_TRUE(mapped("libssl.so.3"));
    EXPECT_TRUE(mapped("libcrypto.so.3"));
    event = nextEvent(connection);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, detail::TransportEvent::Kind::failed);
    EXPECT_THAT(event->reason, HasSubstr("cannot connect to wss://127.0.0.1:1/: "));
    EXPECT_THAT(event->reason, testing::Not(HasSubstr("TLS module")));
}

// Fixed places only: the folder of the binary holding the room client (here the test program),
// the installed layout's ../lib/trelline from it, the build tree's module folder; all absolute.
TEST(TlsModule, IsLookedForInFixedAbsoluteFoldersOnly) {
    const fs::path program = fs::canonical("/proc/self/exe");
    const std::vector<std::string> expected = {
        program.parent_path().string(),
        (program.parent_path().parent_path() / "lib" / "trelline").string(),
        TRELLINE_TLS_MODULE_DIR};
    EXPECT_EQ(detail::tlsModuleFolders(), expected);
}

struct BadModule {
    const char* name;
    std::string content;  // bytes written as the module; empty: a copy of `copyOf`
    const char* copyOf;   // a library to stand in for the module, or null
    std::string why;      // expected in the error, after the module's path
};

class BadModuleFile : public testing::TestWithParam<BadModule> {};

// A file that is no usable module is passed over with the reason, and nothing breaks.
TEST_P(BadModuleFile, IsRefusedWithTheReason) {
    const BadModule& bad = GetParam();
    ScratchFolder folder;
    if (bad.copyOf != nullptr) {
        fs::copy_file(bad.copyOf, folder.module());
    } else {
        std::ofstream(folder.module(), std::ios::binary) << bad.content;
    }
    const detail::TlsModule module = detail::loadTlsModule({folder.path()});
    EXPECT_EQ(module.makeLinks, nullptr);
    EXPECT_EQ(module.error, "the TLS module " + kModuleFile + " cannot be loaded (" +
                                folder.module() + ": " + bad.why + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadModuleFile,
    testing::Values(BadModule{"Garbage", std::string(4096, '\x5a'), nullptr, "invalid ELF header"},
                    BadModule{"Empty", "", nullptr, "file too short"},
                    BadModule{"TruncatedElf",
                              std::string("\x7f"
                                          "ELF\x02\x01\x01",
                                          7),
                              nullptr, "file too short"},
                    BadModule{"NoEntryPoints", "", TRELLINE_IMPOSTOR_WITHOUT_ENTRY_POINTS,
                              "not a TLS module of this client (no trelline_tls_interface and "
                              "trelline_tls_make_links)"},
                    BadModule{"OtherInterface", "", TRELLINE_IMPOSTOR_OTHER_INTERFACE,
                              "a module of interface 999, this client needs " +
                                  std::to_string(detail::kTlsModuleInterface)}),
    [](const testing::TestParamInfo<BadModule>& p) { return std::string(p.param.name); });

TEST(TlsModule, MissingEverywhereNamesEveryPlace) {
    ScratchFolder first;
    ScratchFolder second;
    const detail::TlsModule module = detail::loadTlsModule({first.path(), second.path()});
    EXPECT_EQ(module.makeLinks, nullptr);
    EXPECT_EQ(module.error, "the TLS module " + kModuleFile + " cannot be loaded (" +
                                first.module() + ": not there; " + second.module() +
                                ": not there)");
    EXPECT_EQ(detail::loadTlsModule({}).error,
              "the TLS module " + kModuleFile + " cannot be loaded (nowhere to look)");
}

// A bad file in an earlier place does not hide a good module in a later one.
TEST(TlsModule, TheFirstUsableModuleIsLoaded) {
    ScratchFolder empty;
    ScratchFolder garbage;
    std::ofstream(garbage.module(), std::ios::binary) << "not a library";
    const detail::TlsModule module =
        detail::loadTlsModule({empty.path(), garbage.path(), TRELLINE_TLS_MODULE_DIR});
    ASSERT_NE(module.makeLinks, nullptr) << module.error;
    EXPECT_EQ(module.path, std::string(TRELLINE_TLS_MODULE_DIR) + "/" + kModuleFile);
    std::string why;
    std::unique_ptr<detail::TlsLinks> links(module.makeLinks(why));
    ASSERT_NE(links, nullptr) << why;
    links->poll();  // nothing to run yet
}

// Without a module a wss:// link fails at once, like a server that cannot be reached (the
// client reports and logs the reason); the module is looked for once; ws:// still works.
TEST(TlsModule, WithoutOneWssFailsAndWsWorks) {
    ScratchFolder nowhere;
    int lookups = 0;
    detail::Connection connection([&] {
        ++lookups;
        return detail::loadTlsModule({nowhere.path()});
    });
    const std::string expected = "cannot connect to wss://127.0.0.1:9/: the TLS module " +
                                 kModuleFile + " cannot be loaded (" + nowhere.module() +
                                 ": not there)";
    for (int attempt = 0; attempt < 2; ++attempt) {
        connection.open(url("wss://127.0.0.1:9"));
        EXPECT_FALSE(connection.hasLink());
        EXPECT_FALSE(connection.send({1, 2, 3}, false));
        const auto event = nextEvent(connection);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, detail::TransportEvent::Kind::failed);
        EXPECT_EQ(event->statusCode, ExitGames::LoadBalancing::StatusCode::EXCEPTION_ON_CONNECT);
        EXPECT_TRUE(event->duringOpen);
        EXPECT_EQ(event->reason, expected);
    }
    EXPECT_EQ(lookups, 1);

    server_test::ServerProcess server;
    connection.open(url(server.url()));
    const auto event = nextEvent(connection);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, detail::TransportEvent::Kind::opened) << event->reason;
    EXPECT_TRUE(connection.send({0x01}, false));
    connection.abort();
}

}  // namespace

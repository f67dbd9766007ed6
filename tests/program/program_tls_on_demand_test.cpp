// The program maps OpenSSL only for a wss:// room server: started with a ws:// address it runs its
// connect attempt without loading libssl, libcrypto or the room client's TLS module; with a
// wss:// address the first attempt loads the module (and OpenSSL with it) and is reported like
// any unreachable server. The real program, read through /proc/PID/maps while it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "program_test_support.h"

namespace {

using testing::HasSubstr;
using testing::Not;

struct ServerAddress {
    const char* name;
    std::string url;  // port 9 on loopback: nothing listens, the attempt is refused at once
    bool mapsOpenSsl;
    friend void PrintTo(const ServerAddress& a, std::ostream* os) { *os << a.url; }
};

class ProgramTls : public testing::TestWithParam<ServerAddress> {};

TEST_P(ProgramTls, OpenSslIsMappedOnlyForAWssServer) {
    const ServerAddress& address = GetParam();
    programtest::ScratchDir scratch;
    const pid_t pid = programtest::startProgram(scratch, address.url, {"--server", address.url});
    ASSERT_GT(pid, 0) << "cannot start " << TRELLINE_PROGRAM;
    const std::string attempted = "cannot connect to " + address.url + "/: Connection refused";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string log;
    while ((log = programtest::readFile(scratch.file("stderr.txt"))).find(attempted) ==
               std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string maps = programtest::readFile("/proc/" + std::to_string(pid) + "/maps");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ASSERT_THAT(log, HasSubstr(attempted));
    for (const char* library : {"/libssl.so", "/libcrypto.so", "/trelline-tls.so"}) {
        if (address.mapsOpenSsl)
            EXPECT_THAT(maps, HasSubstr(library));
        else
            EXPECT_THAT(maps, Not(HasSubstr(library)));
    }
    EXPECT_THAT(log, Not(HasSubstr("TLS module")));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTls,
                         testing::Values(ServerAddress{"Plain", "ws://127.0.0.1:9", false},
                                         ServerAddress{"Encrypted", "wss://127.0.0.1:9", true}),
                         [](const testing::TestParamInfo<ServerAddress>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace

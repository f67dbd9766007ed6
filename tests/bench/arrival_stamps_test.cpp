// The load tool's arrival stamps on a real loopback TCP connection: a stamp says when the bytes
// came in, however late they are read, and a read of several segments reports the last one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ArrivalStamps.h"

namespace {

using namespace std::chrono_literals;

// Both ends of one loopback connection; the receiving end is `in`.
class LoopbackPair : public ::testing::Test {
  protected:
    void SetUp() override {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(out, 0);
        ASSERT_EQ(connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        in = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        ASSERT_GE(in, 0);
        const int on = 1;
        setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    void TearDown() override {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
    }

    // Asks for stamps on `in` and waits until they come. The kernel switches its receive stamps
    // on for the whole system in deferred work, so right after the first socket asks, packets
    // may still come unstamped.
    void enableStamps() {
        ASSERT_TRUE(load::enableArrivalStamps(in));
        for (int tries = 0; tries < 1000; ++tries) {
            sendTimed("x");
            std::this_thread::sleep_for(1ms);
            if (load::receiveStamped(in, buffer).arrivedNs != 0) return;
        }
        FAIL() << "no receive stamps after a second";
    }

    // Sends `bytes` and returns the wall-clock times just before and just after.
    std::pair<std::int64_t, std::int64_t> sendTimed(std::string_view bytes) const {
        const std::int64_t before = load::wallNowNs();
        EXPECT_EQ(send(out, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        return {before, load::wallNowNs()};
    }

    int in = -1;
    int out = -1;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(4096);
};

TEST_F(LoopbackPair, AStampIsWhenTheBytesCameNotWhenTheyWereRead) {
    enableStamps();
    const auto [before, after] = sendTimed("move");
    std::this_thread::sleep_for(30ms);  // a reader busy with other players
    const std::int64_t readAt = load::wallNowNs();
    const load::Received got = load::receiveStamped(in, buffer);
    ASSERT_EQ(got.bytes, 4);
    // On loopback the packet enters the receive path inside the sender's call.
    EXPECT_GE(got.arrivedNs, before);
    EXPECT_LE(got.arrivedNs, after);
    EXPECT_LT(got.arrivedNs, readAt);
}

TEST_F(LoopbackPair, AReadOfSeveralSegmentsReportsTheLast) {
    enableStamps();
    sendTimed("first");
    std::this_thread::sleep_for(10ms);
    const auto [before, after] = sendTimed("second");
    std::this_thread::sleep_for(10ms);
    const load::Received got = load::receiveStamped(in, buffer);
    ASSERT_EQ(got.bytes, 11);
    EXPECT_GE(got.arrivedNs, before);
    EXPECT_LE(got.arrivedNs, after);
}

TEST_F(LoopbackPair, WithoutStampsTheBytesStillCome) {
    sendTimed("move");
    std::this_thread::sleep_for(10ms);
    const load::Received got = load::receiveStamped(in, buffer);
    EXPECT_EQ(got.bytes, 4);
    EXPECT_EQ(got.arrivedNs, 0);
}

TEST_F(LoopbackPair, NothingToReadAndTheEndOfTheStreamAreToldApart) {
    enableStamps();
    const load::Received nothing = load::receiveStamped(in, buffer);
    EXPECT_EQ(nothing.bytes, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_EQ(nothing.arrivedNs, 0);

    shutdown(out, SHUT_WR);
    std::this_thread::sleep_for(10ms);
    const load::Received end = load::receiveStamped(in, buffer);
    EXPECT_EQ(end.bytes, 0);
    EXPECT_EQ(end.arrivedNs, 0);
}

}  // namespace

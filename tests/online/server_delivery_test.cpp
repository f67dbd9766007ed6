// What reaches one client when much is sent to it at once: the server gathers every frame queued
// for a client into as few writes as the socket takes, so a burst must arrive whole and in order,
// also to a client too slow to take it at once; and the outgoing queue's limits still hold
// (unreliable events give way past half of it, a client that never reads is dropped).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
namespace wire = trelline::wire;
using namespace std::chrono_literals;

const std::string kApp = "5d0c3f7a-delivery-test";

// Event number `i` of a burst: its number first, then filler of the given length.
wire::Value numbered(int i, std::size_t filler) {
    if (filler == 0) return wire::Value{std::int32_t{i}};
    std::string text = std::to_string(i) + ":";
    text.resize(text.size() + filler, static_cast<char>('a' + i % 26));
    return wire::Value{text};
}

int numberOf(const wire::Value& v) {
    if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) return std::stoi(s->substr(0, s->find(':')));
    return -1;
}

struct Burst {
    const char* name;
    int events;
    std::size_t (*filler)(int i);  // text length of event i (0: a 32-bit number)
    bool alternateReliability;
    int receiveBuffer;  // the receiver's socket buffer (0: the system's)
};

void PrintTo(const Burst& b, std::ostream* out) {
    *out << b.name;
}

class BurstToOneClient : public testing::TestWithParam<Burst> {};

TEST_P(BurstToOneClient, ArrivesWholeAndInOrder) {
    const Burst& burst = GetParam();
    ServerProcess server({"--app-id", kApp, "--max-queued-bytes", "8388608"});
    RawClient sender(server.port());
    RawClient receiver(server.port(), burst.receiveBuffer);
    ASSERT_TRUE(meet(sender, receiver, kApp));

    std::vector<wire::RaiseEvent> sent;
    for (int i = 0; i < burst.events; ++i) {
        const bool reliable = !burst.alternateReliability || i % 2 == 0;
        sent.push_back(wire::RaiseEvent{static_cast<std::uint8_t>(1 + i % 3), reliable, 0, 0,
                                        numbered(i, burst.filler(i))});
        ASSERT_TRUE(sender.send(sent.back())) << "event " << i;
    }
    // The receiver reads nothing until the whole burst is on its way to it.
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < burst.events; ++i) {
        const auto got = receiver.receiveA<wire::CustomEvent>();
        ASSERT_TRUE(got.has_value()) << "event " << i << " of " << burst.events << " missing";
        EXPECT_EQ(got->senderNr, 1);
        EXPECT_EQ(got->code, sent[static_cast<std::size_t>(i)].code) << "event " << i;
        EXPECT_EQ(got->reliable, sent[static_cast<std::size_t>(i)].reliable) << "event " << i;
        ASSERT_EQ(got->content, sent[static_cast<std::size_t>(i)].content)
            << "event " << i << " arrived as event " << numberOf(got->content);
    }
    EXPECT_FALSE(receiver.receiveA<wire::CustomEvent>(300ms).has_value()) << "more than was sent";
    EXPECT_THAT(server.log(), testing::Not(testing::HasSubstr("dropped")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BurstToOneClient,
    testing::Values(
        Burst{"smallFrames", 350, [](int) -> std::size_t { return 0; }, false, 0},
        Burst{"reliableAndUnreliableByTurns", 350, [](int) -> std::size_t { return 0; }, true, 0},
        // Frames of every length class, more than a small socket takes: the server writes what
        // fits and the rest when the client has read.
        Burst{"framesOfEverySizeToASlowReader", 350,
              [](int i) -> std::size_t { return static_cast<std::size_t>(i * 97 % 4000); }, false,
              4096}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OutgoingQueue, UnreliableEventsGiveWayPastHalfOfItReliableOnesDoNot) {
    ServerProcess server({"--app-id", kApp, "--max-queued-bytes", "65536"});
    RawClient sender(server.port());
    RawClient receiver(server.port(), 4096);
    ASSERT_TRUE(meet(sender, receiver, kApp));
    constexpr int kUnreliable = 300;  // about 900 KB: far more than the sockets hold
    constexpr int kReliable = 10;
    for (int i = 0; i < kUnreliable; ++i)
        ASSERT_TRUE(sender.send(wire::RaiseEvent{0, false, 0, 0, numbered(i, 3000)}));
    for (int i = 0; i < kReliable; ++i)
        ASSERT_TRUE(sender.send(wire::RaiseEvent{1, true, 0, 0, numbered(kUnreliable + i, 0)}));
    std::this_thread::sleep_for(300ms);

    int unreliableSeen = 0;
    int last = -1;
    for (int reliableSeen = 0; reliableSeen < kReliable;) {
        const auto got = receiver.receiveA<wire::CustomEvent>();
        ASSERT_TRUE(got.has_value()) << "after " << reliableSeen << " reliable events";
        const int number = numberOf(got->content);
        EXPECT_GT(number, last) << "out of order";
        last = number;
        if (got->reliable) {
            EXPECT_EQ(number, kUnreliable + reliableSeen) << "a reliable event was lost";
            ++reliableSeen;
        } else {
            ++unreliableSeen;
        }
    }
    EXPECT_GT(unreliableSeen, 0);
    EXPECT_LT(unreliableSeen, kUnreliable) << "nothing gave way to the full queue";
    EXPECT_THAT(server.log(), testing::Not(testing::HasSubstr("dropped")));
}

TEST(OutgoingQueue, AClientThatDoesNotReadIsDroppedWhenItOverflows) {
    ServerProcess server({"--app-id", kApp, "--max-queued-bytes", "16384"});
    RawClient sender(server.port());
    RawClient receiver(server.port(), 4096);
    ASSERT_TRUE(meet(sender, receiver, kApp));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sender.send(wire::RaiseEvent{1, true, 0, 0, numbered(i, 3000)}));
    EXPECT_TRUE(server.waitForLog("client #2 dropped: too slow: outgoing queue full"))
        << server.log();
    const auto leave = sender.receiveA<wire::LeaveEvent>();
    ASSERT_TRUE(leave.has_value());
    EXPECT_EQ(leave->playerNr, 2);
    EXPECT_TRUE(receiver.closedByServer());
    EXPECT_TRUE(server.isRunning());
}

}  // namespace

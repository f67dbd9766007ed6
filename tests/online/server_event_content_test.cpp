// An event whose content the server cannot read: the event goes nowhere and the sender is told,
// but the connection stays and the match goes on. Against a real trelline-server process, with
// the bytes of the bad events made by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
namespace wire = trelline::wire;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

const std::string kApp = "a1f06e3b-content-test";

// A RaiseEvent of code 1, reliable, to the others, with the given content bytes.
wire::Bytes raiseEventWith(const wire::Bytes& content) {
    // Reserved first: GCC 12 warns of a bound it imagines when a short list grows by insert.
    wire::Bytes bytes;
    bytes.reserve(6 + content.size());
    for (const std::uint8_t b :
         std::initializer_list<std::uint8_t>{0x96, 0x06, 0x01, 0xc3, 0x00, 0x00})
        bytes.push_back(b);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// A text value of `n` letters.
wire::Bytes textContentOf(std::size_t n) {
    wire::Bytes bytes(5 + n, 'a');
    const std::uint8_t head[] = {0x92, 0x08, 0xda, static_cast<std::uint8_t>(n >> 8),
                                 static_cast<std::uint8_t>(n)};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    return bytes;
}

struct BadContent {
    const char* name;
    wire::Bytes content;
    const char* reason;  // as the log gives it
};

void PrintTo(const BadContent& c, std::ostream* out) {
    *out << c.name;
}

class UnreadableEvent : public testing::TestWithParam<BadContent> {};

TEST_P(UnreadableEvent, IsRefusedAndTheConnectionStays) {
    ServerProcess server({"--app-id", kApp});
    RawClient sender(server.port());
    RawClient receiver(server.port());
    ASSERT_TRUE(meet(sender, receiver, kApp));

    ASSERT_TRUE(sender.sendBytes(raiseEventWith(GetParam().content)));
    const auto refusal = sender.receiveA<wire::ServerError>();
    ASSERT_TRUE(refusal.has_value()) << server.log();
    EXPECT_EQ(refusal->errorCode, -2);
    EXPECT_THAT(refusal->errorText, HasSubstr(GetParam().reason));
    EXPECT_TRUE(server.waitForLog("client #1 event refused: event content: " +
                                  std::string(GetParam().reason)))
        << server.log();

    // The same connection goes on: its next event reaches the other player, and is the first.
    ASSERT_TRUE(sender.send(wire::RaiseEvent{1, true, 0, 0, wire::Value{std::int32_t{4}}}));
    const auto event = receiver.receiveA<wire::CustomEvent>();
    ASSERT_TRUE(event.has_value()) << server.log();
    EXPECT_EQ(event->content, wire::Value{std::int32_t{4}});
    EXPECT_THAT(server.log(), Not(HasSubstr("dropped")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableEvent,
    testing::Values(
        // 4.0 from an encoder that writes whole-number floats as integers.
        BadContent{"floatWrittenAsInteger", {0x92, 0x06, 0x04}, "float value must be float32"},
        BadContent{"unknownTag", {0x92, 0x09, 0x01}, "unknown value type tag 9"},
        BadContent{"textNotUtf8", {0x92, 0x08, 0xa2, 0xc3, 0x28}, "text value is not UTF-8"},
        BadContent{"textTooLong", textContentOf(4097), "text value too long"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnreadableEvents, OnlyTheFirstOfAClientIsLoggedWithoutVerbose) {
    ServerProcess server({"--app-id", kApp});
    RawClient sender(server.port());
    RawClient receiver(server.port());
    ASSERT_TRUE(meet(sender, receiver, kApp));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sender.sendBytes(raiseEventWith({0x92, 0x06, 0x04})));
        ASSERT_TRUE(sender.receiveA<wire::ServerError>().has_value()) << i;
    }
    const std::string log = server.log();
    EXPECT_EQ(log.find("event refused"), log.rfind("event refused")) << log;
    EXPECT_FALSE(receiver.receiveA<wire::CustomEvent>(300ms).has_value());
}

TEST(UnreadableEvents, BeforeConnectingTheyEndTheConnectionAsBefore) {
    ServerProcess server({"--app-id", kApp});
    RawClient early(server.port());
    ASSERT_TRUE(early.sendBytes(raiseEventWith({0x92, 0x06, 0x04})));
    EXPECT_TRUE(early.closedByServer());
    EXPECT_TRUE(server.waitForLog("client #1 dropped: malformed message (event content:"))
        << server.log();
}

}  // namespace

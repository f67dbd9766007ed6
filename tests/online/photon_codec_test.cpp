// The wire encoding: every message survives a round trip, typed values keep their type (a 32-bit
// and a 64-bit integer stay apart), and bad input is an error, never a crash.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>

#include "trelline/wire/Codec.h"

namespace {

using namespace trelline::wire;

// Variant is deduced from the decoder passed in and Message from the argument, so a call names
// neither: Hello with decodeClientMessage is wrapped as a ClientMessage, encoded, decoded and
// unwrapped again. The caller compares the result with what it sent.
template <typename Message, typename Variant>
Message roundTrip(const Message& message,
                  Decoded<Variant> (*decode)(std::span<const std::uint8_t>)) {
    const Bytes bytes = encode(Variant(message));
    auto decoded = decode(bytes);
    // EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning void. After a
    // failed decode the std::get below throws, and gtest counts that as a failure of the test too.
    EXPECT_TRUE(std::holds_alternative<Variant>(decoded))
        << (std::holds_alternative<DecodeError>(decoded) ? std::get<DecodeError>(decoded).reason
                                                         : "");
    return std::get<Message>(std::get<Variant>(decoded));
}

// ---- typed values ---------------------------------------------------------------------------

struct ValueCase {
    // Becomes the last part of the test's name, so gtest needs it unique within the list and made
    // of letters, digits or underscores.
    const char* name;
    Value value;
};

class ValueRoundTrip : public testing::TestWithParam<ValueCase> {};

// Value's own comparison already tells alternatives apart; checking the index first makes a
// changed type show up as such rather than as two equal-looking numbers.
TEST_P(ValueRoundTrip, KeepsValueAndType) {
    const Value& value = GetParam().value;
    auto decoded = decodeValue(encodeValue(value));
    ASSERT_TRUE(std::holds_alternative<Value>(decoded));
    EXPECT_EQ(std::get<Value>(decoded).index(), value.index());
    EXPECT_EQ(std::get<Value>(decoded), value);
}

// intSmall and longSmall both hold 4 and differ in type alone. The other numbers include the ends
// of their ranges, such as 255 for a byte and -32768 for a short. The "text" case holds characters
// outside ASCII, so it relies on this source being read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRoundTrip,
    testing::Values(ValueCase{"null", Value{}}, ValueCase{"true", Value{true}},
                    ValueCase{"false", Value{false}}, ValueCase{"byte", Value{std::uint8_t{255}}},
                    ValueCase{"shortMin", Value{std::int16_t{-32768}}},
                    ValueCase{"intSmall", Value{std::int32_t{4}}},
                    ValueCase{"intMin", Value{std::numeric_limits<std::int32_t>::min()}},
                    ValueCase{"longSmall", Value{std::int64_t{4}}},
                    ValueCase{"longOne", Value{std::int64_t{1}}},
                    ValueCase{"longMax", Value{std::numeric_limits<std::int64_t>::max()}},
                    ValueCase{"longMin", Value{std::numeric_limits<std::int64_t>::min()}},
                    ValueCase{"float", Value{1.5f}}, ValueCase{"double", Value{-2.25}},
                    ValueCase{"text", Value{std::string("ñandú ✓")}},
                    ValueCase{"emptyText", Value{std::string()}}),
    [](const auto& p) { return std::string(p.param.name); });

// The type travels as a tag in front of the payload, so two equal payloads still give different
// bytes: int32 has the tag 0x04, and int64 must have another.
TEST(TypedValues, SameNumberAsIntAndAsLongEncodeDifferently) {
    EXPECT_NE(encodeValue(Value{std::int32_t{4}}), encodeValue(Value{std::int64_t{4}}));
}

// Here std::get<Value> doubles as the check that decoding worked: it throws on a DecodeError,
// which fails the test.
TEST(TypedValues, IntAndLongDecodeToTheirOwnTypes) {
    auto asInt = std::get<Value>(decodeValue(encodeValue(Value{std::int32_t{7}})));
    auto asLong = std::get<Value>(decodeValue(encodeValue(Value{std::int64_t{7}})));
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(asInt));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(asLong));
}

// Floats keep their exact bits and their width, whole numbers and numbers past any integer range
// included: they are written as float32 and float64, never as integers.
struct FloatCase {
    const char* name;
    Value value;
};

class FloatRoundTrip : public testing::TestWithParam<FloatCase> {};

// Looks at the bytes themselves before reading them back, since a whole number shortened to an
// integer could still come back equal if the decoder converted it.
TEST_P(FloatRoundTrip, IsWrittenInItsOwnFormAndReadBackBitForBit) {
    const Value& value = GetParam().value;
    const Bytes bytes = encodeValue(value);
    // Array header, tag and format byte make 3, plus 4 payload bytes is 7 for a float, or plus 8
    // is 11 for a double. Being an ASSERT, it also keeps the read of bytes[2] below within bounds.
    const bool isFloat = std::holds_alternative<float>(value);
    // [tag, payload]: 0x92, the tag, then 0xca and 4 bytes or 0xcb and 8 bytes.
    ASSERT_EQ(bytes.size(), isFloat ? 7u : 11u);
    EXPECT_EQ(bytes[2], isFloat ? 0xca : 0xcb);
    auto decoded = decodeValue(bytes);
    // The streamed part is evaluated only when the assertion fails, so std::get<DecodeError> is
    // not reached after a successful decode.
    ASSERT_TRUE(std::holds_alternative<Value>(decoded)) << std::get<DecodeError>(decoded).reason;
    const Value& back = std::get<Value>(decoded);
    ASSERT_EQ(back.index(), value.index());
    // Bits are compared because == would mislead twice: NaN differs from itself, and -0.0 equals
    // 0.0, so a lost sign would go unnoticed.
    if (isFloat)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(back)),
                  std::bit_cast<std::uint32_t>(std::get<float>(value)));
    else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(back)),
                  std::bit_cast<std::uint64_t>(std::get<double>(value)));
}

// -9223372036854775808 is exactly the smallest int64, so an encoder that shortens whole numbers
// could fit it into an integer; 18446744073709551616 is 2 to the 64th, one past the largest
// uint64.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatRoundTrip,
    testing::Values(
        FloatCase{"floatWhole", Value{4.0f}}, FloatCase{"floatZero", Value{0.0f}},
        FloatCase{"floatNegativeZero", Value{-0.0f}}, FloatCase{"floatNegativeWhole", Value{-3.0f}},
        FloatCase{"floatTwoToThe64", Value{18446744073709551616.0f}},
        FloatCase{"floatMinusTwoToThe63", Value{-9223372036854775808.0f}},
        FloatCase{"floatLargest", Value{std::numeric_limits<float>::max()}},
        FloatCase{"floatInfinity", Value{std::numeric_limits<float>::infinity()}},
        FloatCase{"floatSmallestSubnormal", Value{std::numeric_limits<float>::denorm_min()}},
        FloatCase{"floatQuietNan", Value{std::numeric_limits<float>::quiet_NaN()}},
        FloatCase{"doubleWhole", Value{4.0}}, FloatCase{"doubleNegativeZero", Value{-0.0}},
        FloatCase{"doubleTwoToThe64", Value{18446744073709551616.0}},
        FloatCase{"doubleLargest", Value{std::numeric_limits<double>::max()}},
        FloatCase{"doubleMinusInfinity", Value{-std::numeric_limits<double>::infinity()}},
        FloatCase{"doubleQuietNan", Value{std::numeric_limits<double>::quiet_NaN()}}),
    [](const auto& p) { return std::string(p.param.name); });

// What the server does with an event: decode the sender's request, encode the event for the
// receivers, who must be able to decode it.
TEST(FloatsInEvents, ARelayedWholeNumberOrHugeFloatReachesTheReceiversAsSent) {
    // No NaN belongs in this list, because the final check uses == and NaN would fail it even when
    // relayed correctly. 4.0f and 4.0 are both present because Value treats them as different.
    for (const Value& content :
         {Value{4.0f}, Value{4.0}, Value{18446744073709551616.0f}, Value{-1e300}, Value{0.0f}}) {
        const Bytes request = encode(ClientMessage(RaiseEvent{1, true, 0, 0, content}));
        auto decoded = decodeClientMessage(request);
        ASSERT_TRUE(std::holds_alternative<ClientMessage>(decoded))
            << std::get<DecodeError>(decoded).reason;
        const auto& raise = std::get<RaiseEvent>(std::get<ClientMessage>(decoded));
        // The receivers' event is built from the decoded request, not from `content`, so a loss in
        // either half shows at the end. Sender number 1 is added, and the request's group is not
        // passed on.
        const Bytes event = encode(ServerMessage(
            CustomEvent{1, raise.code, raise.reliable, raise.channel, raise.content}));
        auto received = decodeServerMessage(event);
        ASSERT_TRUE(std::holds_alternative<ServerMessage>(received))
            << std::get<DecodeError>(received).reason;
        EXPECT_EQ(std::get<CustomEvent>(std::get<ServerMessage>(received)).content, content);
    }
}

// ---- messages -------------------------------------------------------------------------------

TEST(Messages, ClientMessagesRoundTrip) {
    // The expected message is in parentheses because the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces; SelectRegion{"eu"} has no comma and needs
    // none.
    EXPECT_EQ(roundTrip(Hello{1, "app", "2.0", "Android", "12345"}, decodeClientMessage),
              (Hello{1, "app", "2.0", "Android", "12345"}));
    EXPECT_EQ(roundTrip(SelectRegion{"eu"}, decodeClientMessage), SelectRegion{"eu"});
    const CreateRoom create{"-123", 2, true, false, 0x3fffffff, 10000, true, true};
    EXPECT_EQ(roundTrip(create, decodeClientMessage), create);
    EXPECT_EQ(roundTrip(JoinRandomRoom{2}, decodeClientMessage), JoinRandomRoom{2});
    EXPECT_EQ(roundTrip(LeaveRoom{true}, decodeClientMessage), LeaveRoom{true});
    // Channel 3 and group 1 differ on purpose of the comparison: if just one side of the codec
    // swapped these neighbouring fields, the result would no longer be equal.
    const RaiseEvent raise{1, false, 3, 1, Value{std::int32_t{8}}};
    EXPECT_EQ(roundTrip(raise, decodeClientMessage), raise);
}

TEST(Messages, ServerMessagesRoundTrip) {
    const Regions regions{{"eu", "us"}, {"ws://a/", "ws://b/"}};
    EXPECT_EQ(roundTrip(regions, decodeServerMessage), regions);
    const ConnectResult result{32767, "invalid application id", "", ""};
    EXPECT_EQ(roundTrip(result, decodeServerMessage), result);
    EXPECT_EQ(roundTrip(Stats{3, 2}, decodeServerMessage), (Stats{3, 2}));
    // The first field repeats the type number of the request being answered, which lets one
    // RoomResult serve both creating and joining a room.
    const RoomResult room{JoinRandomRoom::kType, 0, "", "r", 2, 2};
    EXPECT_EQ(roundTrip(room, decodeServerMessage), room);
    const JoinEvent join{2, {1, 2}, "Android", ""};
    EXPECT_EQ(roundTrip(join, decodeServerMessage), join);
    EXPECT_EQ(roundTrip(LeaveEvent{1, true}, decodeServerMessage), (LeaveEvent{1, true}));
    const CustomEvent custom{1, 0, false, 0, Value{std::int64_t{99}}};
    EXPECT_EQ(roundTrip(custom, decodeServerMessage), custom);
    EXPECT_EQ(roundTrip(LeaveResult{0, ""}, decodeServerMessage), (LeaveResult{0, ""}));
    EXPECT_EQ(roundTrip(ServerError{-2, "x"}, decodeServerMessage), (ServerError{-2, "x"}));
}

// Messages of both directions are arrays starting with a type number, for instance 0x06 for
// RaiseEvent and 0x6b for CustomEvent. Bytes going the wrong way must therefore end as an error,
// not be read as some other message.
TEST(Messages, ClientMessageIsNotAcceptedAsServerMessage) {
    const Bytes hello = encode(ClientMessage(Hello{}));
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeServerMessage(hello)));
}

// ---- bad input ------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    // The complete message as the decoder receives it, outer array header included.
    Bytes bytes;
};

// Hand-made MessagePack: 0x9N is an array of N, 0xcc a uint8, 0xa_ a short text, 0xc0 nil.
const BadInput kBadInputs[] = {
    {"empty", {}},
    {"notAnArray", {0x01}},
    {"emptyArray", {0x90}},
    {"unknownType", {0x91, 0xcc, 0x63}},
    {"typeIsText", {0x91, 0xa1, 'x'}},
    {"missingFields", {0x92, 0x02}},                     // SelectRegion without its region
    {"extraField", {0x93, 0x02, 0xa1, 'e', 0xa1, 'x'}},  // SelectRegion with two texts
    {"truncatedText", {0x92, 0x02, 0xa5, 'e'}},
    {"trailingBytes", {0x92, 0x02, 0xa1, 'e', 0x00}},
    {"invalidUtf8", {0x92, 0x02, 0xa2, 0xc3, 0x28}},
    {"overlongUtf8", {0x92, 0x02, 0xa2, 0xc0, 0xaf}},
    {"byteOutOfRange", {0x92, 0x04, 0xcd, 0x01, 0x00}},  // JoinRandomRoom with 256 players
    {"negativeByte", {0x92, 0x04, 0xff}},
    {"boolAsNumber", {0x92, 0x05, 0x01}},  // LeaveRoom with 1 for a flag
    {"valueTagUnknown", {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x09, 0x01}},
    {"intValueOutOfRange",
     {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x04, 0xcf, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"floatTaggedAsDouble",
     {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x07, 0xca, 0x3f, 0xc0, 0x00, 0x00}},
    {"nullWithPayload", {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x00, 0xc0}},
    {"mapInsteadOfArray", {0x81, 0x01, 0x02}},
    {"hugeArrayHeader", {0xdd, 0xff, 0xff, 0xff, 0xff}},
    {"hugeTextHeader", {0x92, 0x02, 0xdb, 0xff, 0xff, 0xff, 0xff}},
    {"deepNesting", {0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x90}},
};

class MalformedClientInput : public testing::TestWithParam<BadInput> {};

// Some inputs are well-formed but out of range: 0xcd 0x01 0x00 is 256, one more than a byte holds,
// and 0xcf with 0, 0, 0, 1, 0, 0, 0, 0 is 4294967296, too big for int32. Others promise what does
// not follow: 0xdd and four 0xff announce 4294967295 elements with no byte behind them, so a count
// must not be believed before the data is there.
TEST_P(MalformedClientInput, IsADecodeError) {
    auto decoded = decodeClientMessage(GetParam().bytes);
    ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded));
    EXPECT_FALSE(std::get<DecodeError>(decoded).reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, MalformedClientInput, testing::ValuesIn(kBadInputs),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- an event's content ---------------------------------------------------------------------

// A RaiseEvent (0x96 0x06: code 1, reliable, channel 0, group 0) or a CustomEvent (0x96 0x6b:
// sender 2, code 1, reliable, channel 0) with the given content bytes.
Bytes raiseEventWith(const Bytes& content) {
    // Six elements: type, code, reliable (0xc3 is true), channel, group and content. The content
    // is pasted in unencoded so that it can be wrong, but it must form a single MessagePack value,
    // or the count of six no longer fits and the fault moves outside the content.
    Bytes bytes{0x96, 0x06, 0x01, 0xc3, 0x00, 0x00};
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}
Bytes customEventWith(const Bytes& content) {
    // Also six elements, but the sender takes a place after the type and there is no group.
    Bytes bytes{0x96, 0x6b, 0x02, 0x01, 0xc3, 0x00};
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// A MessagePack text with a 16-bit length, high byte first: 300 gives 0xda 0x01 0x2c and then 300
// letters. n must not exceed 65535, since higher bits are cut off and the header would disagree
// with the data.
Bytes textOf(std::size_t n) {
    Bytes bytes{0xda, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    bytes.insert(bytes.end(), n, 'a');
    return bytes;
}

struct ContentCase {
    const char* name;
    Bytes content;
};

// Contents that are sound MessagePack but no typed value this side reads.
const ContentCase kUnreadableContents[] = {
    {"floatWrittenAsInteger", {0x92, 0x06, 0x04}},  // 4.0 as an encoder that shortens floats
    {"doubleWrittenAsInteger", {0x92, 0x07, 0xcf, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"floatTaggedAsDouble", {0x92, 0x07, 0xca, 0x3f, 0xc0, 0x00, 0x00}},
    {"unknownTag", {0x92, 0x09, 0x01}},
    {"intOutOfRange", {0x92, 0x04, 0xcf, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"nullWithPayload", {0x92, 0x00, 0xc0}},
    {"noTag", {0x90}},
    {"notAList", {0x04}},
    {"textNotUtf8", {0x92, 0x08, 0xa2, 0xc3, 0x28}},
    {"textTooLong",
     [] {
         Bytes b{0x92, 0x08};
         // One byte over the limit and plain ASCII, so the length is the sole reason to refuse it.
         const Bytes text = textOf(kMaxTextBytes + 1);
         b.insert(b.end(), text.begin(), text.end());
         return b;
     }()},
    {"binaryPayload", {0x92, 0x08, 0xc4, 0x01, 'x'}},
};

class UnreadableContent : public testing::TestWithParam<ContentCase> {};

template <typename Variant>
DecodeError errorOf(const Decoded<Variant>& decoded) {
    // If decoding succeeded, the substitute reason lacks the "event content: " prefix, so the
    // calling test fails with a readable message instead of an exception.
    if (const auto* error = std::get_if<DecodeError>(&decoded)) return *error;
    return DecodeError{"decoded without an error"};
}

TEST_P(UnreadableContent, CostsTheEventOnlyInEitherDirection) {
    const std::pair<const char*, DecodeError> cases[] = {
        {"RaiseEvent", errorOf(decodeClientMessage(raiseEventWith(GetParam().content)))},
        {"CustomEvent", errorOf(decodeServerMessage(customEventWith(GetParam().content)))},
    };
    for (const auto& [direction, error] : cases) {
        EXPECT_TRUE(error.eventContentOnly) << direction << ": " << error.reason;
        // rfind from position 0 can match only at the very start, so this is a starts-with test.
        // The room client's log lines carry the same prefix after "dropped an event from the
        // server: ".
        EXPECT_EQ(error.reason.rfind("event content: ", 0), 0u)
            << direction << ": " << error.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, UnreadableContent, testing::ValuesIn(kUnreadableContents),
                         [](const auto& p) { return std::string(p.param.name); });

// The flag must stay false when the message itself cannot be relied on, even if its content is bad
// as well. missingField and trailingBytes both carry the unreadable content 0x92 0x06 0x04, yet
// the wrong element count or the extra byte decides.
TEST(UnreadableContent, AFaultOutsideTheContentCostsTheConnection) {
    const Bytes good{0x92, 0x04, 0x04};
    const Bytes bad{0x92, 0x06, 0x04};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    for (const Case& c : {
             Case{"codeOutOfRange",
                  {0x96, 0x06, 0xcd, 0x01, 0x00, 0xc3, 0x00, 0x00, 0x92, 0x04, 0x04}},
             Case{"missingField", {0x95, 0x06, 0x01, 0xc3, 0x00, 0x92, 0x06, 0x04}},
             Case{"trailingBytes",
                  [&] {
                      // The added byte lies after the sixth and last element, outside the array
                      // and so outside the content.
                      Bytes b = raiseEventWith(bad);
                      b.push_back(0x00);
                      return b;
                  }()},
             Case{"truncatedContent", {0x96, 0x06, 0x01, 0xc3, 0x00, 0x00, 0x92, 0x08, 0xa5, 'a'}},
             Case{"contentNestedTooDeep",
                  raiseEventWith({0x92, 0x04, 0x91, 0x91, 0x91, 0x91, 0x91, 0x90})},
             Case{"anotherMessageWithABadText", {0x92, 0x02, 0xa2, 0xc3, 0x28}},
         }) {
        const auto decoded = decodeClientMessage(c.bytes);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded)) << c.name;
        EXPECT_FALSE(std::get<DecodeError>(decoded).eventContentOnly) << c.name;
    }
    // The counter-check: the same frame with readable content decodes, so the errors above come
    // from the faults put in and not from the helper's own bytes.
    EXPECT_TRUE(std::holds_alternative<ClientMessage>(decodeClientMessage(raiseEventWith(good))));
}

// Relies on encode writing the overlong region without complaint, so that the refusal tested is
// the decoder's.
TEST(MalformedInput, TooLongTextIsRefused) {
    Bytes bytes = encode(ClientMessage(SelectRegion{std::string(kMaxTextBytes + 1, 'a')}));
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeClientMessage(bytes)));
}

TEST(MalformedInput, EveryTruncationOfAValidMessageIsAnError) {
    const Bytes full = encode(ClientMessage(CreateRoom{"room", 2, true, true, 5, 6, false, false}));
    // Stops one short of the full size, as the complete message is valid; n = 0 covers the empty
    // input. The prefix is a view into `full`, not a copy.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::span<const std::uint8_t> prefix(full.data(), n);
        EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeClientMessage(prefix)))
            << "length " << n;
    }
}

TEST(MalformedInput, RandomBytesNeverCrashTheDecoders) {
    // A fixed seed makes std::mt19937 give the same sequence on every run, so a crash found here
    // can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 63. The results are ignored because random bytes may happen to
        // form a valid value; a crash or an escaping exception is what fails this test.
        Bytes bytes(static_cast<std::size_t>(random() % 64));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        (void)decodeClientMessage(bytes);
        (void)decodeServerMessage(bytes);
        (void)decodeValue(bytes);
    }
    SUCCEED();
}

TEST(MalformedInput, MutatedValidMessagesNeverCrashTheDecoders) {
    std::mt19937 random(777);
    const Bytes valid = encode(ServerMessage(JoinEvent{2, {1, 2}, "Android", "id"}));
    for (int round = 0; round < 20000; ++round) {
        // Starts again from the valid message so that changes don't pile up. With one byte
        // altered, most of the structure stays intact and the decoder gets past the header, where
        // purely random bytes tend to stop.
        Bytes bytes = valid;
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        (void)decodeServerMessage(bytes);
    }
    SUCCEED();
}

// ---- UTF-8 ----------------------------------------------------------------------------------

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8Check : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, Classifies) {
    EXPECT_EQ(isValidUtf8(GetParam().text), GetParam().valid);
}

// The refused texts each break one rule: ED A0 80 would be U+D800, a surrogate; F4 90 80 80 would
// be U+110000, one past the last code point; E2 82 lacks its third byte; C0 AF spells "/" in two
// bytes where one is enough.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Check,
                         testing::Values(Utf8Case{"ascii", "Android", true},
                                         Utf8Case{"spanish", "contraseña", true},
                                         Utf8Case{"fourBytes", "\xF0\x9F\x99\x82", true},
                                         Utf8Case{"loneContinuation", "\x80", false},
                                         Utf8Case{"surrogate", "\xED\xA0\x80", false},
                                         Utf8Case{"beyondUnicode", "\xF4\x90\x80\x80", false},
                                         Utf8Case{"truncated", "\xE2\x82", false},
                                         Utf8Case{"overlongSlash", "\xC0\xAF", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

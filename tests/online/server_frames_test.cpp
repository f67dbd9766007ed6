// The server's WebSocket framing and its outgoing queue, in-process: client frames in (masked,
// fragmented, with control frames between the fragments; every violation named as the WebSocket
// library names it), server frames out, and the queue that gathers them for one send.
#include <gtest/gtest.h>

#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Outbox.h"
#include "WebSocketFrames.h"

namespace {

using trelline::server::Outbox;
namespace ws = trelline::server::ws;
namespace error = boost::beast::websocket;
using Bytes = std::vector<std::uint8_t>;

// One client frame: header, mask key, masked payload.
Bytes clientFrame(std::uint8_t first, const Bytes& payload, bool masked = true,
                  int forcedLengthBytes = 0) {
    // The caller gives the whole first byte: 0x80 marks the final fragment, 0x70 covers the
    // reserved bits and the low four bits are the opcode. So 0x82 is a complete binary message and
    // 0x02 the first fragment of one.
    Bytes frame{first};
    const std::uint8_t mask = masked ? 0x80 : 0x00;
    const std::size_t n = payload.size();
    // With forcedLengthBytes 0 the shortest form is chosen: up to 125 in this byte, up to 65535 in
    // two further bytes, beyond that in eight. Passing 2 forces the two-byte form even for a short
    // payload, which is how the non-minimal length case is built.
    if (forcedLengthBytes == 0 && n < 126) {
        frame.push_back(static_cast<std::uint8_t>(mask | n));
    } else if (forcedLengthBytes == 2 || (forcedLengthBytes == 0 && n <= 0xffff)) {
        frame.push_back(mask | 126);
        frame.push_back(static_cast<std::uint8_t>(n >> 8));
        frame.push_back(static_cast<std::uint8_t>(n));
    } else {
        frame.push_back(mask | 127);
        // The most significant byte goes first: 70000 is 0x11170 and becomes 0, 0, 0, 0, 0, 0x01,
        // 0x11, 0x70.
        for (int i = 7; i >= 0; --i) frame.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    const std::uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) frame.insert(frame.end(), key, key + 4);
    // Masking is an XOR with the key repeated every four bytes, so the reader gets the payload
    // back by applying the same key again.
    for (std::size_t i = 0; i < n; ++i)
        frame.push_back(masked ? static_cast<std::uint8_t>(payload[i] ^ key[i % 4]) : payload[i]);
    return frame;
}

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins frames into one input stream. The left side is taken by value and extended, so the
// operands of a chain stay unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One result of the reader in a form that can be compared and printed. The payload is an own copy,
// made before readAll erases the bytes from its buffer.
struct Piece {
    ws::Inbound::Kind kind;
    bool text;
    std::string payload;
    std::uint16_t closeCode;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Lets a failed comparison print the pieces readably; the kind appears as its number.
std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << static_cast<int>(p.kind) << (p.text ? " text '" : " '") << p.payload << "' "
               << p.closeCode;
}

// Everything the reader makes of `input`, fed `step` bytes at a time (0: all at once), and the
// error it stopped at.
std::pair<std::vector<Piece>, boost::system::error_code> readAll(Bytes input, std::size_t step,
                                                                 std::size_t limit = 1000) {
    ws::FrameReader reader(limit);
    std::vector<Piece> pieces;
    Bytes buffer;
    std::size_t fed = 0;
    boost::system::error_code ec;
    while (fed < input.size() || !buffer.empty()) {
        const std::size_t take =
            step == 0 ? input.size() - fed : std::min(step, input.size() - fed);
        buffer.insert(buffer.end(), input.begin() + static_cast<std::ptrdiff_t>(fed),
                      input.begin() + static_cast<std::ptrdiff_t>(fed + take));
        fed += take;
        // One portion of input can complete several frames, so the reader is asked until it
        // returns none. It has to run on through unfinished fragments by itself: if it returned
        // none after each of them, a run with step 0 would end before the later frames were read.
        for (;;) {
            std::size_t used = 0;
            const ws::Inbound in = reader.next(buffer.data(), buffer.size(), used, ec);
            if (ec) return {pieces, ec};
            if (in.kind != ws::Inbound::Kind::none)
                pieces.push_back({in.kind, in.text,
                                  std::string(in.payload.begin(), in.payload.end()), in.closeCode});
            // Erasing comes before the check for none, because the reader may have used bytes
            // without finishing a piece, and those must not be given to it again.
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
            if (in.kind == ws::Inbound::Kind::none) break;
        }
        // Nothing was left to feed, so bytes still in the buffer belong to a frame that will not
        // be completed. Without this exit the outer loop would not end on truncated input.
        if (take == 0) break;
    }
    return {pieces, ec};
}

constexpr auto kMessage = ws::Inbound::Kind::message;

TEST(FrameReader, JoinsFragmentsAroundControlFramesAtAnySplitOfTheInput) {
    // Eight frames make six pieces: "fr", the empty fragment and "agment" become one message, and
    // the ping sent between them comes out first because it is complete earlier.
    const Bytes input = clientFrame(0x82, bytesOf("one")) +            // a whole binary message
                        clientFrame(0x02, bytesOf("fr")) +             // first fragment
                        clientFrame(0x89, bytesOf("are you there")) +  // ping between fragments
                        clientFrame(0x00, {}) +                        // an empty fragment
                        clientFrame(0x80, bytesOf("agment")) +         // last fragment
                        clientFrame(0x8a, {}) +                        // pong
                        clientFrame(0x81, bytesOf("caf\xc3\xa9")) +    // text
                        clientFrame(0x88, Bytes{0x03, 0xe8, 'b', 'y', 'e'});
    // The payload of a close keeps its two code bytes, 0x03 0xe8, which are also reported as 1000.
    // The literal is split before "bye" because the b would otherwise be read as a further digit
    // of the hex escape.
    const std::vector<Piece> expected{
        {kMessage, false, "one", 0},
        {ws::Inbound::Kind::ping, false, "are you there", 0},
        {kMessage, false, "fragment", 0},
        {ws::Inbound::Kind::pong, false, "", 0},
        {kMessage, true, "caf\xc3\xa9", 0},
        {ws::Inbound::Kind::close, false, std::string("\x03\xe8", 2) + "bye", 1000},
    };
    // Step 1 cuts the input at every byte, inside lengths and mask keys too; the other steps place
    // the cuts differently. The pieces must not depend on it.
    for (std::size_t step : {0u, 1u, 2u, 3u, 7u}) {
        const auto [pieces, ec] = readAll(input, step);
        EXPECT_FALSE(ec) << "step " << step << ": " << ec.message();
        EXPECT_EQ(pieces, expected) << "step " << step;
    }
}

TEST(FrameReader, CountsEveryFrameTakenWhetherOrNotItEndsAMessage) {
    // A message in four fragments (one of them empty) with a ping and a pong between them, then
    // a close: seven frames, three pieces.
    const Bytes input = clientFrame(0x02, bytesOf("a")) + clientFrame(0x00, {}) +
                        clientFrame(0x89, {}) + clientFrame(0x8a, {}) +
                        clientFrame(0x00, bytesOf("b")) + clientFrame(0x80, bytesOf("c")) +
                        clientFrame(0x88, {});
    for (std::size_t step : {0u, 1u, 5u}) {
        ws::FrameReader reader(100);
        Bytes buffer;
        std::size_t fed = 0;
        std::vector<std::uint64_t> countAtEachPiece;
        while (fed < input.size()) {
            const std::size_t take = step == 0 ? input.size() : std::min(step, input.size() - fed);
            buffer.insert(buffer.end(), input.begin() + static_cast<std::ptrdiff_t>(fed),
                          input.begin() + static_cast<std::ptrdiff_t>(fed + take));
            fed += take;
            for (;;) {
                std::size_t used = 0;
                boost::system::error_code ec;
                const ws::Inbound in = reader.next(buffer.data(), buffer.size(), used, ec);
                ASSERT_FALSE(ec) << ec.message();
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
                if (in.kind == ws::Inbound::Kind::none) break;
                countAtEachPiece.push_back(reader.framesTaken());
            }
        }
        EXPECT_EQ(countAtEachPiece, (std::vector<std::uint64_t>{3, 4, 6, 7})) << "step " << step;
    }
}

TEST(FrameReader, TakesLongLengthsAndMessagesOfExactlyTheLimit) {
    const Bytes medium(300, 0x5a);
    const Bytes large(70000, 0xa5);
    // The lengths 300 and 70000 need the two-byte and the eight-byte form. The limit equals the
    // larger message, so exactly the limit is accepted, and it applies to each message, since both
    // together exceed it.
    const auto [pieces, ec] =
        readAll(clientFrame(0x82, medium) + clientFrame(0x82, large), 0, large.size());
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].payload, std::string(medium.begin(), medium.end()));
    EXPECT_EQ(pieces[1].payload, std::string(large.begin(), large.end()));
}

struct Violation {
    const char* name;
    Bytes input;
    error::error expected;
};

void PrintTo(const Violation& v, std::ostream* out) {
    *out << v.name;
}

class FrameViolation : public testing::TestWithParam<Violation> {};

TEST_P(FrameViolation, IsNamedAsTheHandshakeLibraryNamesIt) {
    // The error must be the same whether the frame is there at once or comes byte by byte. The
    // limit of 100 passed below is what the two size cases are built around.
    for (std::size_t step : {0u, 1u}) {
        const auto [pieces, ec] = readAll(GetParam().input, step, 100);
        EXPECT_EQ(ec, GetParam().expected) << "step " << step << ": " << ec.message();
    }
}

// Most cases differ from a valid frame in one point. 0xc2 sets a reserved bit, 0x83 uses an
// undefined opcode, 0x80 continues a message that was not begun and 0x09 is a ping without the
// final bit. A control payload may have 125 bytes, so 126 is too long. The fragments of 60 and 41
// bytes each fit the limit of 100 but make 101 together. 0x03ed is 1005, a code that may not be
// sent, and 0xc3 alone begins a UTF-8 character without ending it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameViolation,
    testing::Values(
        Violation{"unmasked", clientFrame(0x82, bytesOf("x"), false),
                  error::error::bad_unmasked_frame},
        Violation{"reservedBits", clientFrame(0xc2, bytesOf("x")), error::error::bad_reserved_bits},
        Violation{"reservedOpcode", clientFrame(0x83, bytesOf("x")), error::error::bad_opcode},
        Violation{"continuationFirst", clientFrame(0x80, bytesOf("x")),
                  error::error::bad_continuation},
        Violation{"newMessageInsideAFragmented",
                  clientFrame(0x02, bytesOf("a")) + clientFrame(0x82, bytesOf("b")),
                  error::error::bad_data_frame},
        Violation{"fragmentedControl", clientFrame(0x09, bytesOf("x")),
                  error::error::bad_control_fragment},
        Violation{"longControl", clientFrame(0x89, Bytes(126, 1)), error::error::bad_control_size},
        Violation{"lengthNotMinimal", clientFrame(0x82, Bytes(5, 1), true, 2),
                  error::error::bad_size},
        Violation{"overTheLimit", clientFrame(0x82, Bytes(101, 1)), error::error::message_too_big},
        Violation{"fragmentsOverTheLimit",
                  clientFrame(0x02, Bytes(60, 1)) + clientFrame(0x80, Bytes(41, 1)),
                  error::error::message_too_big},
        Violation{"closeOfOneByte", clientFrame(0x88, Bytes{3}), error::error::bad_close_size},
        Violation{"closeCodeReserved", clientFrame(0x88, Bytes{0x03, 0xed}),
                  error::error::bad_close_code},
        Violation{"closeReasonNotUtf8", clientFrame(0x88, Bytes{0x03, 0xe8, 0xc3}),
                  error::error::bad_close_payload}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FrameReader, RefusesAnOversizedFrameOnItsHeaderAlone) {
    ws::FrameReader reader(100);
    Bytes header = clientFrame(0x82, Bytes(70000, 0));
    // The 14 bytes are 2 for the start of the header, 8 for the length and 4 for the key. The
    // announced 70000 must be refused from these, before payload is collected for it.
    header.resize(14);  // header and mask only: the payload has not come
    std::size_t used = 0;
    boost::system::error_code ec;
    reader.next(header.data(), header.size(), used, ec);
    EXPECT_EQ(ec, error::error::message_too_big);
}

TEST(ServerFrames, HeadersUseTheShortestLength) {
    struct Case {
        std::size_t payload;
        Bytes header;
    };
    // The sizes lie on both sides of each change of form, 125 and 126, then 65535 and 65536. The
    // length bytes carry no mask bit, as frames from a server are not masked.
    for (const Case& c :
         {Case{0, {0x82, 0}}, Case{125, {0x82, 125}}, Case{126, {0x82, 126, 0, 126}},
          Case{65535, {0x82, 126, 0xff, 0xff}}, Case{65536, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}}}) {
        std::uint8_t out[ws::kMaxHeaderBytes];
        const std::size_t n = ws::writeHeader(ws::Opcode::binary, c.payload, out);
        EXPECT_EQ(Bytes(out, out + n), c.header) << c.payload;
    }
    EXPECT_EQ(ws::closePayload(1001, "bye"), (Bytes{0x03, 0xe9, 'b', 'y', 'e'}));
    // A control frame holds at most 125 bytes, so after the two code bytes 123 of the 200
    // characters remain.
    EXPECT_EQ(ws::closePayload(1000, std::string(200, 'r')).size(), 125u);
}

// --- the outgoing queue ---------------------------------------------------------------------

Bytes framed(std::uint8_t first, const Bytes& payload) {
    // Builds the expected server frame by hand, independently of writeHeader. It knows the
    // one-byte length alone, so the payload must not exceed 125 bytes.
    Bytes out(2 + payload.size());
    out[0] = first;
    out[1] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), out.begin() + 2);
    return out;
}

TEST(Outbox, GathersFramesInOrderAndCountsOnlyMessagePayloads) {
    Outbox box;
    box.append(ws::Opcode::binary, bytesOf("abc"), true);
    box.append(ws::Opcode::pong, bytesOf("p"), false);
    box.append(ws::Opcode::binary, bytesOf("de"), true);
    EXPECT_EQ(
        Bytes(box.pending().begin(), box.pending().end()),
        framed(0x82, bytesOf("abc")) + framed(0x8a, bytesOf("p")) + framed(0x82, bytesOf("de")));
    // The last argument of append decides whether a payload counts: "abc" and "de" make 5, while
    // the pong's byte and the headers are left out.
    EXPECT_EQ(box.queuedPayloadBytes(), 5u);
    box.consume(4);  // the first frame but its last byte
    EXPECT_EQ(box.queuedPayloadBytes(), 5u) << "a frame counts until all of it is out";
    // The fifth byte completes the first frame (2 of header, 3 of payload), so its 3 leave the
    // count and the 2 of "de" remain.
    box.consume(1);
    EXPECT_EQ(box.queuedPayloadBytes(), 2u);
    box.consume(box.pending().size());
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(box.queuedPayloadBytes(), 0u);
}

TEST(Outbox, DroppingKeepsOnlyAFramePartlyHandedOver) {
    Outbox box;
    box.append(ws::Opcode::binary, bytesOf("first"), true);
    box.append(ws::Opcode::binary, bytesOf("second"), true);
    box.consume(3);  // the header and "f"
    // The receiver already has a header announcing five bytes. The rest of "first" must therefore
    // stay, or whatever follows would be taken for its payload; "second" has not begun and can go.
    box.dropUnstarted();
    EXPECT_EQ(Bytes(box.pending().begin(), box.pending().end()), bytesOf("irst"));
    EXPECT_EQ(box.queuedPayloadBytes(), 5u);
    // A frame appended after the drop must follow the kept remainder directly: once the 4 bytes of
    // "irst" are consumed, the close frame is next.
    box.append(ws::Opcode::close, ws::closePayload(1000, ""), false);
    box.consume(4);
    EXPECT_EQ(Bytes(box.pending().begin(), box.pending().end()), (Bytes{0x88, 2, 0x03, 0xe8}));

    // With nothing consumed no frame has been started, so dropping empties the queue and its
    // count.
    Outbox untouched;
    untouched.append(ws::Opcode::binary, bytesOf("x"), true);
    untouched.dropUnstarted();
    EXPECT_TRUE(untouched.empty());
    EXPECT_EQ(untouched.queuedPayloadBytes(), 0u);
}

TEST(Outbox, KeepsStreamIntactAcrossPartialSendsOfALongQueue) {
    // Large frames taken in odd pieces, with appends in between: the bytes come out as appended.
    Outbox box;
    Bytes expected;
    Bytes taken;
    for (int i = 0; i < 200; ++i) {
        // Each frame is filled with its own number, which stays below 256, so bytes lost or out of
        // order show up in the comparison.
        const Bytes payload(static_cast<std::size_t>(1000 + i), static_cast<std::uint8_t>(i));
        box.append(ws::Opcode::binary, payload, true);
        std::uint8_t header[ws::kMaxHeaderBytes];
        const std::size_t n = ws::writeHeader(ws::Opcode::binary, payload.size(), header);
        expected.insert(expected.end(), header, header + n);
        expected.insert(expected.end(), payload.begin(), payload.end());
        const auto pending = box.pending();
        // Each round adds 1004 + i bytes, header included, and takes at most 777. The backlog
        // grows by at least 227 bytes a round, and the sends end at changing places inside headers
        // and payloads.
        const std::size_t take = std::min<std::size_t>(pending.size(), 777);
        taken.insert(taken.end(), pending.begin(),
                     pending.begin() + static_cast<std::ptrdiff_t>(take));
        box.consume(take);
    }
    const auto rest = box.pending();
    taken.insert(taken.end(), rest.begin(), rest.end());
    box.consume(rest.size());
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(box.queuedPayloadBytes(), 0u);
}

}  // namespace

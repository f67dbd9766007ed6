// The opening handshake's own SHA-1 and base64, and the check of the client's key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Base64.h"
#include "Sha1.h"
#include "WebSocketUpgrade.h"

namespace {

namespace server = trelline::server;
namespace ws = trelline::server::ws;

std::string hex(const server::Sha1Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : digest) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// n bytes that are not all alike.
std::string pattern(std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

struct HashCase {
    const char* name;
    std::string message;
    const char* digest;
};

void PrintTo(const HashCase& c, std::ostream* out) {
    *out << c.name;
}

class Sha1Vectors : public testing::TestWithParam<HashCase> {};

TEST_P(Sha1Vectors, GiveTheKnownDigest) {
    EXPECT_EQ(hex(server::sha1(GetParam().message)), GetParam().digest);
}

// The FIPS 180 examples, then messages around the padding's block edges (55 bytes is the longest
// that takes one block, 64 the block itself), their digests from an independent SHA-1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha1Vectors,
    testing::Values(HashCase{"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                    HashCase{"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                    HashCase{"bits448", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                             "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
                    HashCase{"millionA", std::string(1'000'000, 'a'),
                             "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
                    HashCase{"bytes55", pattern(55), "ddf57317ef34bfee3b6df83d359098930eb278bc"},
                    HashCase{"bytes56", pattern(56), "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
                    HashCase{"bytes63", pattern(63), "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
                    HashCase{"bytes64", pattern(64), "bede92be29c3874e1b54ddc77988d606fc857a8e"},
                    HashCase{"bytes65", pattern(65), "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
                    HashCase{"bytes119", pattern(119), "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
                    HashCase{"bytes120", pattern(120), "82134b02fb3f702491be9bed581eeab59334acb2"},
                    HashCase{"bytes128", pattern(128), "a09133e6730ffe899efb70204cb5646cd5dc24ee"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AcceptKey, IsTheOneOfTheWebSocketStandardsExample) {
    // RFC 6455, section 1.3.
    EXPECT_EQ(ws::acceptKeyFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardsExamples) {
    // RFC 4648, section 10.
    const std::pair<std::string, std::string> examples[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : examples) {
        EXPECT_EQ(server::base64Encode(bytesOf(plain)), encoded) << plain;
        EXPECT_EQ(server::base64Decode(encoded), std::optional(bytesOf(plain))) << encoded;
    }
}

TEST(Base64, RoundTripsEveryLengthAndEveryByte) {
    for (std::size_t n = 0; n <= 300; ++n) {
        std::vector<std::uint8_t> data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + n);
        const std::string encoded = server::base64Encode(data);
        EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(server::base64Decode(encoded), std::optional(data)) << n;
    }
    // The whole alphabet, both ways.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto decoded = server::base64Decode(alphabet);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(server::base64Encode(*decoded), alphabet);
}

TEST(Base64, RefusesWhatIsNotBase64) {
    const std::vector<std::string> bad = {"Zg=",      "Zm9",   "Zm9vY",
                                          "Zg",       "====",  "Z===",
                                          "Zg=a",     "Z=g=",  "Zm=v",
                                          "Zm9v====", "Zm9-",  "Zm9_",
                                          "Zm9 ",     "Zm9\n", std::string("Zm9\0", 4),
                                          "Zm9\x80",  "Zm9!"};
    for (const std::string& text : bad) EXPECT_EQ(server::base64Decode(text), std::nullopt) << text;
}

struct KeyCase {
    const char* name;
    std::string key;
    bool valid;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyCheck : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyCheck, TakesSixteenBytesInBase64Only) {
    EXPECT_EQ(ws::isValidKey(GetParam().key), GetParam().valid) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCheck,
    testing::Values(KeyCase{"standardExample", "dGhlIHNhbXBsZSBub25jZQ==", true},
                    KeyCase{"allDigits", "AZaz09+/AZaz09+/AZaz0w==", true},
                    // The unused low bits of the last digit are not looked at.
                    KeyCase{"unusedBitsSet", "dGhlIHNhbXBsZSBub25jZR==", true},
                    KeyCase{"empty", "", false},
                    KeyCase{"chars21", "dGhlIHNhbXBsZSBub25jZ==", false},
                    KeyCase{"chars23", "dGhlIHNhbXBsZSBub25jZQA==", false},
                    KeyCase{"twentyBytes", "dGhlIHNhbXBsZSBub25jZQAAAA==", false},
                    KeyCase{"noPadding", "dGhlIHNhbXBsZSBub25jZQAA", false},
                    KeyCase{"onePadding", "dGhlIHNhbXBsZSBub25jZQA=", false},
                    KeyCase{"paddingSwapped", "dGhlIHNhbXBsZSBub25jZ=Q=", false},
                    KeyCase{"threePadding", "dGhlIHNhbXBsZSBub25jZ===", false},
                    KeyCase{"urlAlphabet", "dGhlIHNhbXBsZSBub25j-_==", false},
                    KeyCase{"paddingInside", "dGhlIHNh=XBsZSBub25jZQ==", false},
                    KeyCase{"space", "dGhlIHNhbXBsZSBub25j Q==", false},
                    KeyCase{"punctuation", "!!!!!!!!!!!!!!!!!!!!!!==", false},
                    KeyCase{"highByte", "dGhlIHNhbXBsZSBub25jZ\xc3==", false},
                    KeyCase{"nulByte", std::string("dGhlIHNhbXBsZSBub25jZ\0==", 24), false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

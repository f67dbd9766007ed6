/*
 * Computes a digest in one call. The sha1 function passes the whole 64-byte blocks to compress
 * straight from the caller's memory, then builds the padded end in a local buffer and passes that
 * on too. The five state words are all that is carried from one block to the next, so the blocks
 * must go in order.
 */
#include "Sha1.h"

#include <bit>
#include <cstddef>

namespace trelline::server {

namespace {

constexpr std::size_t kBlockBytes = 64;

// Shifting byte by byte gives the same word on any host byte order and needs no alignment of p.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// One 512-bit block into the running state.
void compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = bigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f = 0, k = 0;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // Computed before the words shift along, since it needs the old values; the unsigned sum
        // wraps modulo 2^32, as the algorithm requires.
        const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

Sha1Digest sha1(std::string_view data) {
    std::array<std::uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                          0xC3D2E1F0};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    // For 130 bytes whole is 128, which leaves a rest of 2.
    std::size_t whole = data.size() - data.size() % kBlockBytes;
    for (std::size_t at = 0; at < whole; at += kBlockBytes) compress(state, bytes + at);

    // The rest, the 0x80 marker, zeros and the length in bits: one block or two.
    std::uint8_t tail[2 * kBlockBytes] = {};
    const std::size_t rest = data.size() - whole;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
    tail[rest] = 0x80;
    // The marker and the length take 9 bytes: a rest of 55 still fills one block exactly, 56 needs
    // two.
    const std::size_t tailBytes = rest + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailBytes - 1 - static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tailBytes; at += kBlockBytes) compress(state, tail + at);

    Sha1Digest digest{};
    // Big-endian output: digest byte 5 is state[1] shifted right by 16.
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

}  // namespace trelline::server

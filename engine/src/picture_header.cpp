/*
 * Finds the width and height of a PNG or JPEG picture in its leading bytes, without decoding it.
 * PNG is tried first, then JPEG, and a size that is not positive counts as not found.
 */
#include "engine/picture_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace engine {

namespace {

// The caller makes sure that `count` bytes are there; at most 4 fit the result. The bytes 0x01
// 0x2C give 300.
std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// PNG: the signature, then the IHDR chunk with the width and height.
std::optional<PictureInfo> pngSize(const std::vector<unsigned char>& head) {
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
    // 24 bytes are enough: 8 of signature, 4 of chunk length, the type at 12, the width at 16 and
    // the height at 20.
    if (head.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
        std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
        return std::nullopt;
    }
    return PictureInfo{static_cast<int>(bigEndian(&head[16], 4)),
                       static_cast<int>(bigEndian(&head[20], 4))};
}

// JPEG: segments after the start marker until the start of a frame, which holds the size.
std::optional<PictureInfo> jpegSize(const std::vector<unsigned char>& head) {
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // Four bytes cover a marker and its length, so both reads below stay inside.
    while (at + 4 <= head.size()) {
        if (head[at] != 0xFF) return std::nullopt;
        const unsigned char marker = head[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(&head[at + 2], 2);
        // The three exceptions lie in the same range but hold no frame size, such as 0xC4 for
        // Huffman tables.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Marker, length and precision take 5 bytes, then come height and width of 2 bytes
            // each, hence 9.
            if (at + 9 > head.size()) return std::nullopt;
            return PictureInfo{static_cast<int>(bigEndian(&head[at + 7], 2)),
                               static_cast<int>(bigEndian(&head[at + 5], 2))};
        }
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker: from 2, a length of 16 leads to
        // 20.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureInfo> pictureSizeFromHeader(const std::vector<unsigned char>& bytes) {
    std::optional<PictureInfo> size = pngSize(bytes);
    if (!size) size = jpegSize(bytes);
    // A PNG width of 2^31 or more turns negative in the cast to int and is refused here.
    if (size && (size->width <= 0 || size->height <= 0)) return std::nullopt;
    return size;
}

}  // namespace engine

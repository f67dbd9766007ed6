/*
 * Turns a frame's pixel rows into a PNG file. PngRows holds the image already in the layout PNG
 * compresses, the caller fills its pixels, and writePng compresses the whole buffer in one go,
 * then writes signature, header, one data chunk and end chunk. Allocation failures surface as an
 * empty buffer or a zero size rather than an exception, and writePng turns them into its error
 * text.
 */
#include "sdl2_png.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace engine::sdl2 {

namespace {

void bigEndian32(unsigned char* to, std::uint32_t value) {
    to[0] = static_cast<unsigned char>(value >> 24);
    to[1] = static_cast<unsigned char>(value >> 16);
    to[2] = static_cast<unsigned char>(value >> 8);
    to[3] = static_cast<unsigned char>(value);
}

// A chunk: its length, type, data and the check sum over type and data.
bool putChunk(std::FILE* out, const char (&type)[5], const unsigned char* data, std::size_t size) {
    // The length field counts the data alone, without type or check sum; the literal's closing NUL
    // is not copied either.
    unsigned char head[8];
    bigEndian32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    unsigned char tail[4];
    bigEndian32(tail, libdeflate_crc32(libdeflate_crc32(0, type, 4), data, size));
    return std::fwrite(head, 1, sizeof head, out) == sizeof head &&
           (size == 0 || std::fwrite(data, 1, size, out) == size) &&
           std::fwrite(tail, 1, sizeof tail, out) == sizeof tail;
}

struct Compressed {
    // Not zeroed: only the pages the compressed bytes fill are ever touched.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

// A size of 0 stands for every failure: no compressor, no memory for the bound, or a compression
// that gave nothing.
Compressed compress(const PngRows& rows) {
    Compressed out;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    if (compressor == nullptr) return out;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rows.size());
    out.bytes.reset(new (std::nothrow) unsigned char[bound]);
    if (out.bytes != nullptr) {
        out.size =
            libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.bytes.get(), bound);
    }
    libdeflate_free_compressor(compressor);
    return out;
}

}  // namespace

PngRows::PngRows(int width, int height) {
    // Up to 1 << 20 pixels a side, pitch() stays within int: 3 * 1048576 + 1 = 3145729. A refused
    // size leaves the object not valid().
    if (width <= 0 || height <= 0 || width > (1 << 20) || height > (1 << 20)) return;
    width_ = width;
    height_ = height;
    bytes_.reset(new (std::nothrow) unsigned char[size()]);
    if (bytes_ == nullptr) return;
    // Only the filter bytes are set; pixels stay uninitialised until the caller fills them. At
    // width 2 the pitch is 7, so these are bytes 0, 7, 14 and so on.
    for (int y = 0; y < height_; ++y)
        bytes_[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch())] = 0;
}

std::size_t PngRows::size() const {
    return static_cast<std::size_t>(height_) * static_cast<std::size_t>(pitch());
}

bool writePng(const std::string& path, const PngRows& rows, std::string& error) {
    if (!rows.valid()) {
        error = "no pixels to write";
        return false;
    }
    // Compressing before opening means a failure here leaves an existing file at the path
    // untouched.
    const Compressed compressed = compress(rows);
    if (compressed.size == 0) {
        error = "the pixels could not be compressed";
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13];
    bigEndian32(header, static_cast<std::uint32_t>(rows.width()));
    bigEndian32(header + 4, static_cast<std::uint32_t>(rows.height()));
    // 8 bits a channel, RGB, deflate, adaptive filtering (every row unfiltered), not interlaced.
    const unsigned char rest[5] = {8, 2, 0, 0, 0};
    std::memcpy(header + 8, rest, sizeof rest);
    const bool written = std::fwrite(kSignature, 1, sizeof kSignature, out) == sizeof kSignature &&
                         putChunk(out, "IHDR", header, sizeof header) &&
                         putChunk(out, "IDAT", compressed.bytes.get(), compressed.size) &&
                         putChunk(out, "IEND", nullptr, 0);
    // Kept because fclose may change errno. The close is checked too, since buffered bytes may
    // reach the disk only then.
    const int writeErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return true;
    error = std::strerror(written ? errno : writeErrno);
    std::remove(path.c_str());
    return false;
}

}  // namespace engine::sdl2

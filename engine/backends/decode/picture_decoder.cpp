/*
 * Turns a PNG or JPEG file held in memory into rows of 32-bit pixels, telling the format by its
 * leading bytes. decodePicture is the way in: for a PNG, the chunk walk either fills a PngLayout
 * for the direct inflate path, hands the whole file to libpng, or stops with an error. The
 * decoding paths share one order: check the size, set the picture's shape, call `allocate` with
 * that shape, then write pixels. Memory obtained this way stays in `picture.pixels` even when a
 * later step fails. layoutFromHeader answers separately, without decoding, and has to agree with
 * the layout the decoding paths choose.
 */
#include "picture_decoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
// clang-format on
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace engine::decode {

namespace {

// Larger pictures than this are refused before anything is allocated for them.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// Its sizeof is also the offset of the first chunk; a braced list adds no terminating zero, so
// that is exactly 8.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers most significant byte first, so 00 00 01 02 gives 258. Each byte is
// widened to unsigned before the shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool isPng(const unsigned char* file, std::size_t size) {
    return size >= sizeof kPngSignature &&
           std::memcmp(file, kPngSignature, sizeof kPngSignature) == 0;
}

bool isJpeg(const unsigned char* file, std::size_t size) {
    return size >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

// ---- PNG, the short path: 8-bit RGB or RGBA, not interlaced, no transparent colour ----

struct PngLayout {
    int width = 0;
    int height = 0;
    // Also the distance in bytes between a pixel and its left neighbour, which unfilterRow takes
    // as `step`.
    int channels = 0;  // 3 (RGB) or 4 (RGBA)
    // The compressed image data: the one IDAT chunk's bytes where there is one, else `joined`.
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    // Empty when there is a single IDAT chunk. Otherwise `data` points into this vector, so a
    // copied PngLayout would still point at the original's bytes.
    std::vector<unsigned char> joined;
};

// Short means the layout is filled, Other leaves the decision to libpng with no error set, and
// Damaged comes with `error` set.
enum class PngRead { Short, Other, Damaged };

// Walks the chunks; Other when the file needs libpng's general reader.
PngRead readPngChunks(const unsigned char* file, std::size_t size, PngLayout& layout,
                      std::string& error) {
    // `at` never passes `size`: the signature check guarantees the first 8 bytes, and each step
    // forward is checked against what remains. The unsigned `size - at` therefore cannot wrap.
    std::size_t at = sizeof kPngSignature;
    bool headerSeen = false;
    std::vector<std::pair<const unsigned char*, std::size_t>> parts;
    for (;;) {
        // The smallest chunk is 12 bytes: length, type and check sum of 4 bytes each, with no
        // data.
        if (size - at < 12) {
            error = "PNG file cut off";
            return PngRead::Damaged;
        }
        const std::uint32_t length = bigEndian32(file + at);
        const unsigned char* type = file + at + 4;
        // Compared by subtraction, as the line above proved 12 bytes are there; adding to a length
        // read from the file could overflow where size_t has 32 bits.
        if (length > size - at - 12) {
            error = "PNG file cut off";
            return PngRead::Damaged;
        }
        const unsigned char* data = type + 4;
        const bool header = std::memcmp(type, "IHDR", 4) == 0;
        const bool image = std::memcmp(type, "IDAT", 4) == 0;
        if (header || image) {
            // The check sum covers the type and the data but not the length field, hence the 4
            // extra bytes. Chunks other than IHDR and IDAT are stepped over without this check.
            const std::uint32_t crc = libdeflate_crc32(0, type, std::size_t{length} + 4);
            if (crc != bigEndian32(data + length)) {
                error = "PNG chunk damaged (its check sum does not match)";
                return PngRead::Damaged;
            }
        }
        if (!headerSeen) {
            // The header has to be the first chunk, and its 13 bytes are what make the reads up to
            // data[12] below valid.
            if (!header || length != 13) {
                error = "PNG file without its header";
                return PngRead::Damaged;
            }
            headerSeen = true;
            const std::uint32_t width = bigEndian32(data);
            const std::uint32_t height = bigEndian32(data + 4);
            const int depth = data[8];
            const int colour = data[9];
            const int interlace = data[12];
            // The sides are limited first, so the product is at most 2^48 and fits 64 bits, and
            // both casts to int below keep their value. 16384 x 16384 is exactly 2^28 pixels and
            // still passes.
            if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 24) ||
                std::uint64_t{width} * height > kMaxPixels) {
                error = "PNG picture of an unsupported size";
                return PngRead::Damaged;
            }
            // Only depth 8 with colour type 2 (RGB) or 6 (RGBA) continues here. Unknown
            // compression or filter methods (bytes 10 and 11) also go to libpng, which then
            // reports them.
            if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0 || data[10] != 0 ||
                data[11] != 0) {
                return PngRead::Other;
            }
            layout.width = static_cast<int>(width);
            layout.height = static_cast<int>(height);
            layout.channels = colour == 6 ? 4 : 3;
        } else if (image) {
            // Only pointers into the file are kept, so the file's bytes must outlive `parts` and,
            // with a single chunk, the layout too.
            parts.emplace_back(data, length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            return PngRead::Other;  // a transparent colour: libpng makes it an alpha channel
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += std::size_t{length} + 12;
    }
    if (parts.empty()) {
        error = "PNG file without image data";
        return PngRead::Damaged;
    }
    // The IDAT chunks together hold one zlib stream, which libdeflate needs in one piece. A single
    // chunk is used where it lies; several are joined in file order.
    if (parts.size() == 1) {
        layout.data = parts.front().first;
        layout.dataSize = parts.front().second;
    } else {
        std::size_t total = 0;
        for (const auto& part : parts) total += part.second;
        layout.joined.reserve(total);
        for (const auto& [bytes, length] : parts) {
            layout.joined.insert(layout.joined.end(), bytes, bytes + length);
        }
        layout.data = layout.joined.data();
        layout.dataSize = layout.joined.size();
    }
    return PngRead::Short;
}

// Undoes one row's filter in place; `previous` is the row above, already unfiltered (zeros above
// the first row).
bool unfilterRow(int filter, unsigned char* row, const unsigned char* previous, std::size_t length,
                 std::size_t step) {
    // `step` is the size of a pixel in bytes. Sums wrap modulo 256 as the format requires: a
    // stored 10 on a predicted 250 gives 4. The loops run forwards because later bytes need the
    // already restored ones to their left.
    switch (filter) {
        case 0:
            return true;
        case 1:
            // The first pixel has no left neighbour, which counts as zero, so its bytes are
            // already right.
            for (std::size_t i = step; i < length; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - step]);
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i)
                row[i] = static_cast<unsigned char>(row[i] + previous[i]);
            return true;
        case 3:
            // With zero on the left, the average for the first pixel is half the byte above.
            for (std::size_t i = 0; i < step; ++i)
                row[i] = static_cast<unsigned char>(row[i] + (previous[i] >> 1));
            for (std::size_t i = step; i < length; ++i) {
                // The two bytes are added as ints, so the carry survives the halving: 200 and 100
                // give 150.
                row[i] = static_cast<unsigned char>(row[i] + ((row[i - step] + previous[i]) >> 1));
            }
            return true;
        case 4:
            // With left and corner both zero, the predictor below would always come out as the
            // byte above.
            for (std::size_t i = 0; i < step; ++i)
                row[i] = static_cast<unsigned char>(row[i] + previous[i]);
            for (std::size_t i = step; i < length; ++i) {
                const int left = row[i - step];
                const int up = previous[i];
                const int corner = previous[i - step];
                // The estimate is left + up - corner, and these are its distances to the three
                // neighbours with the common terms cancelled. For left 100, up 120, corner 110 the
                // estimate is 110: the distances are 10, 10 and 0, so corner is chosen.
                const int toLeft = up > corner ? up - corner : corner - up;
                const int toUp = left > corner ? left - corner : corner - left;
                const int sum = left + up - 2 * corner;
                const int toCorner = sum < 0 ? -sum : sum;
                // Ties go to left, then up, then corner. The encoder used the same order, so
                // changing a comparison to `<` would corrupt pixels.
                const int predicted = toLeft <= toUp && toLeft <= toCorner ? left
                                      : toUp <= toCorner                   ? up
                                                                           : corner;
                row[i] = static_cast<unsigned char>(row[i] + predicted);
            }
            return true;
        default:
            return false;
    }
}

// The image data is inflated into the picture's own memory and each row unfiltered and moved to
// its place there, so no second copy of the pixels is made. RGBA rows (1 + 4w bytes each) start at
// the front and move towards it; RGB rows (1 + 3w bytes) sit at the back and widen towards the
// front. Either way a row's place never reaches into the rows not yet read.
bool decodeShortPng(const PngLayout& layout, const Allocate& allocate, Picture& picture,
                    std::string& error) {
    const auto step = static_cast<std::size_t>(layout.channels);
    const auto width = static_cast<std::size_t>(layout.width);
    const auto height = static_cast<std::size_t>(layout.height);
    const std::size_t rowBytes = width * step;
    // Each row in the inflated data starts with one byte naming its filter.
    const std::size_t rawSize = height * (rowBytes + 1);
    const std::size_t pitch = width * 4;
    // Either side can be the larger. A 2 x 2 RGBA picture inflates to 18 bytes for 16 of pixels; a
    // 2 x 2 RGB one inflates to 14 for 16.
    const std::size_t size = std::max(rawSize, height * pitch);
    picture.width = layout.width;
    picture.height = layout.height;
    picture.pitch = pitch;
    picture.layout = layout.channels == 4 ? PixelLayout::Rgba : PixelLayout::Xrgb;
    picture.pixels = allocate(picture, size);
    if (picture.pixels == nullptr) {
        error = "out of memory";
        return false;
    }
    // Zero for RGBA. For the 2 x 2 RGB picture it is 2: row 0 is written to bytes 0 to 7 while raw
    // row 1 starts at byte 9, so nothing unread is overwritten.
    unsigned char* const raw = picture.pixels + (size - rawSize);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (inflater == nullptr) {
        error = "out of memory";
        return false;
    }
    // With a null size pointer libdeflate succeeds only if the output fills rawSize exactly, so
    // too few rows fail here as well as too many.
    if (libdeflate_zlib_decompress(inflater.get(), layout.data, layout.dataSize, raw, rawSize,
                                   nullptr) != LIBDEFLATE_SUCCESS) {
        error = "PNG image data damaged or of the wrong size";
        return false;
    }
    // The row above, unfiltered, in the file's bytes: zeros above the first row.
    std::vector<unsigned char> previous(rowBytes, 0);
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* row = raw + y * (rowBytes + 1);
        if (!unfilterRow(row[0], row + 1, previous.data(), rowBytes, step)) {
            error = "PNG row with an unknown filter";
            return false;
        }
        // Copied before the pixels are placed, since that may overwrite this raw row. The copy
        // serves the next row as its row above, and the RGB loop below as its source.
        std::memcpy(previous.data(), row + 1, rowBytes);
        unsigned char* to = picture.pixels + y * pitch;
        if (picture.layout == PixelLayout::Rgba) {
            // Source and target overlap (the row moves back by y + 1 bytes), so memcpy would not
            // do.
            std::memmove(to, row + 1, rowBytes);
            continue;
        }
        const unsigned char* from = previous.data();
        for (std::size_t x = 0; x < width; ++x, from += 3) {
            // Bytes 12 34 56 (hex) become the word 0xFF123456. Copying the word keeps the
            // machine's byte order and asks no alignment of the caller's memory.
            const std::uint32_t word = 0xFF000000u | (std::uint32_t{from[0]} << 16) |
                                       (std::uint32_t{from[1]} << 8) | from[2];
            std::memcpy(to + x * 4, &word, sizeof word);
        }
    }
    return true;
}

// ---- PNG, any other kind: libpng's reader ----

bool decodeOtherPng(const unsigned char* file, std::size_t size, const Allocate& allocate,
                    Picture& picture, std::string& error) {
    // libpng expects the structure zeroed apart from its version before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file, size) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // This also bounds the width, so the casts to int and the row stride, at most 2^30, fit.
    if (std::uint64_t{image.width} * image.height > kMaxPixels) {
        error = "PNG picture of an unsupported size";
        png_image_free(&image);
        return false;
    }
    // Read before `format` is overwritten: at this point it describes the file, and afterwards
    // what libpng should produce. A transparent colour sets this flag too.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Opaque pixels as 0xFFRRGGBB words: bytes B, G, R, A on a little-endian machine.
    image.format =
        alpha ? PNG_FORMAT_RGBA
              : (std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB);
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pitch = std::size_t{image.width} * 4;
    picture.layout = alpha ? PixelLayout::Rgba : PixelLayout::Xrgb;
    picture.pixels = allocate(picture, picture.pitch * image.height);
    if (picture.pixels == nullptr) {
        error = "out of memory";
        png_image_free(&image);
        return false;
    }
    // On success this call releases libpng's own state, which is why the good path has no
    // png_image_free.
    if (png_image_finish_read(&image, nullptr, picture.pixels,
                              static_cast<png_int_32>(picture.pitch), nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// ---- JPEG: libjpeg, scan lines written as 0xFFRRGGBB words ----

struct JpegErrors {
    // Has to stay the first member: libjpeg knows only this part, and jpegFailed casts its address
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's handler, which would end the process. An error handler must not return to
// libjpeg, so the text is saved first and control jumps to the setjmp in readJpeg.
void jpegFailed(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

// Drops warnings and trace messages, which otherwise may go to stderr; data that libjpeg only
// warns about still yields a picture.
void jpegWarned(j_common_ptr, int) {}

// Kept apart from anything with a destructor: libjpeg's errors come back here by longjmp.
bool readJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const unsigned char* file,
              std::size_t size, const Allocate* allocate, Picture* picture, bool* refused) {
    // The handlers and the jump target are set before the decompressor is created, because
    // creating it can already report an error.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegWarned;
    if (setjmp(errors.back) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Set after jpeg_read_header, which fills in default output settings. The EXT formats with an
    // A write 0xFF there, so the pixels are opaque.
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    info.quantize_colors = FALSE;
    // Gives the output size without starting decompression, so the limit and the allocation come
    // first.
    jpeg_calc_output_dimensions(&info);
    if (std::uint64_t{info.output_width} * info.output_height > kMaxPixels) {
        *refused = true;
        return false;
    }
    picture->width = static_cast<int>(info.output_width);
    picture->height = static_cast<int>(info.output_height);
    picture->pitch = std::size_t{info.output_width} * 4;
    picture->layout = PixelLayout::Xrgb;
    picture->pixels = (*allocate)(*picture, picture->pitch * info.output_height);
    if (picture->pixels == nullptr) {
        *refused = true;
        return false;
    }
    jpeg_start_decompress(&info);
    // libjpeg advances output_scanline itself, so it serves as both loop counter and row index.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture->pixels + info.output_scanline * picture->pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Expects every row to have been read; an error raised here still makes the whole decode fail.
    jpeg_finish_decompress(&info);
    return true;
}

// Owns what readJpeg works on, so one jpeg_destroy_decompress cleans up after success, refusal and
// a jump alike. `info` starts zeroed, so destroying it is harmless even if creation failed early.
// `refused` marks the two failures found outside libjpeg, for which `errors.message` was never
// filled.
bool decodeJpeg(const unsigned char* file, std::size_t size, const Allocate& allocate,
                Picture& picture, std::string& error) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool refused = false;
    const bool read = readJpeg(info, errors, file, size, &allocate, &picture, &refused);
    jpeg_destroy_decompress(&info);
    if (read) return true;
    error = refused ? std::string("JPEG picture of an unsupported size, or out of memory")
                    : std::string(errors.message);
    return false;
}

}  // namespace

bool decodePicture(const unsigned char* file, std::size_t size, const Allocate& allocate,
                   Picture& picture, std::string& error) {
    // Cleared first, so `pixels` is null after any failure that comes before `allocate`.
    picture = Picture{};
    if (isPng(file, size)) {
        PngLayout layout;
        switch (readPngChunks(file, size, layout, error)) {
            case PngRead::Short:
                return decodeShortPng(layout, allocate, picture, error);
            case PngRead::Other:
                return decodeOtherPng(file, size, allocate, picture, error);
            case PngRead::Damaged:
                return false;
        }
    }
    if (isJpeg(file, size)) return decodeJpeg(file, size, allocate, picture, error);
    error = "not a PNG or JPEG file";
    return false;
}

std::optional<PixelLayout> layoutFromHeader(const unsigned char* file, std::size_t size) {
    if (isJpeg(file, size)) return PixelLayout::Xrgb;
    if (!isPng(file, size)) return std::nullopt;
    // Offset 25: 8 bytes of signature, 8 of chunk length and type, then 9 into the header's data.
    constexpr std::size_t kColourType = sizeof kPngSignature + 8 + 9;
    if (size <= kColourType || std::memcmp(file + sizeof kPngSignature + 4, "IHDR", 4) != 0)
        return std::nullopt;
    const int colour = file[kColourType];
    if (colour == 4 || colour == 6) return PixelLayout::Rgba;  // grey or colour with alpha
    // Otherwise a transparent colour, if the file has one, becomes an alpha channel; it comes
    // before the first image data.
    for (std::size_t at = sizeof kPngSignature; size - at >= 8;) {
        const std::uint32_t length = bigEndian32(file + at);
        const unsigned char* type = file + at + 4;
        if (std::memcmp(type, "tRNS", 4) == 0) return PixelLayout::Rgba;
        // Past this test the data fits, but the 4 check sum bytes may not.
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - at - 8) break;
        at += std::size_t{length} + 12;
        // If a chunk's data ends exactly at the end of the file, `at` is now size + 4 and `size -
        // at` would wrap to a huge number. The answer is then Xrgb, as no transparent colour was
        // found.
        if (at > size) break;
    }
    return PixelLayout::Xrgb;
}

}  // namespace engine::decode

/*
 * Encodes a block of RGBA pixels as a PNG file through libpng. writePng opens the file and closes
 * it again, and writeRows does the encoding in between. The picture counts as written only when
 * both the encoding and the close succeed; otherwise the file is removed and the reason returned.
 */
#include "sdl2_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine::sdl2 {

namespace {

// libpng's errors come back to the setjmp here by longjmp, so nothing in this function may need a
// destructor.
bool writeRows(std::FILE* file, const unsigned char* pixels, int width, int height, int pitch) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Zero on the first pass. A libpng error in a later call jumps back here with a non-zero
    // value, and both structures are freed; the file stays open for the caller to close.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With a pitch of 1920 bytes, row 2 starts at byte 3840.
    for (int row = 0; row < height; ++row) png_write_row(png, pixels + row * pitch);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const unsigned char* pixels, int width, int height,
              int pitch, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = writeRows(file, pixels, width, height, pitch);
    // Closed even after a failed encoding. Buffered bytes may reach the disk only now, so a full
    // disk can first show here.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    error = written ? std::string(std::strerror(errno)) : std::string("libpng could not encode it");
    std::remove(path.c_str());
    return false;
}

}  // namespace engine::sdl2

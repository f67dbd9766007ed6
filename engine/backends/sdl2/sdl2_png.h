#pragma once
// Frames written as PNG files for screenshots.
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>

namespace engine::sdl2 {

// A frame's RGB pixels (8 bits a channel, no alpha: a window's frame is opaque) laid out as a
// PNG's image data before compression: each row behind its filter byte (0, no filter). A frame read
// back straight into it (SDL_RenderReadPixels in kPixelFormat to pixels(), pitch()) is written
// without another copy of its pixels; a quarter fewer bytes than RGBA to compress.
class PngRows {
  public:
    static constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB24;
    static constexpr int kBytesPerPixel = 3;

    PngRows(int width, int height);
    [[nodiscard]] bool valid() const { return bytes_ != nullptr; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // The first pixel of the first row; rows are pitch() bytes apart.
    [[nodiscard]] unsigned char* pixels() { return bytes_.get() + 1; }
    [[nodiscard]] int pitch() const { return width_ * kBytesPerPixel + 1; }
    [[nodiscard]] const unsigned char* data() const { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<unsigned char[]> bytes_;
};

// Writes the rows to `path`, compressed by libdeflate at its fastest level without row filters:
// several times faster than zlib at its own fastest level for a file of about the same size, which
// keeps a screenshot to a few milliseconds. False with `error` set when the file cannot be written
// (a partial file is removed).
bool writePng(const std::string& path, const PngRows& rows, std::string& error);

}  // namespace engine::sdl2

#pragma once
// Frames written as PNG files for screenshots.
#include <string>

namespace engine::sdl2 {

// Writes `height` rows of `width` RGBA pixels (8 bits a channel, rows `pitch` bytes apart) to
// `path`. Compressed at zlib's fastest level without row filters: a few times faster than the
// usual settings for a file about a tenth larger, which keeps a screenshot to some milliseconds.
// False with `error` set when the file cannot be written (a partial file is removed).
bool writePng(const std::string& path, const unsigned char* pixels, int width, int height,
              int pitch, std::string& error);

}  // namespace engine::sdl2

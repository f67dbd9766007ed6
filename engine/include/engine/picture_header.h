#pragma once
// The pixel size a picture file's header gives, read without decoding the pixels: a backend can
// answer a load at once and leave the decoding for later (the desktop on a helper thread, the
// browser in its own decoder).
#include <optional>
#include <vector>

#include "engine/backend.h"

namespace engine {

// PNG (the IHDR chunk) and JPEG (the first start-of-frame segment); nothing for any other file, a
// cut-off header or a zero size.
std::optional<PictureInfo> pictureSizeFromHeader(const std::vector<unsigned char>& bytes);

}  // namespace engine

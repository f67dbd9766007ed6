#pragma once
// The fonts a backend draws or measures text with: one FreeType library, and each font file
// opened once, whatever sizes it is used at. A file that cannot be used is tried once.
#include <map>
#include <memory>
#include <string>

#include "font_face.h"

namespace engine::text {

class FontLibrary {
  public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // False (with why in startError()) when FreeType could not start: no face opens then.
    [[nodiscard]] bool ready() const { return library_ != nullptr; }
    [[nodiscard]] const std::string& startError() const { return startError_; }

    struct Opened {
        FontFace* face = nullptr;  // null when the file cannot be used
        std::string error;         // why, the first time only (empty when tried before)
    };
    Opened face(const std::string& path);

  private:
    FT_Library library_ = nullptr;
    std::string startError_;
    std::map<std::string, std::unique_ptr<FontFace>> faces_;  // null for an unusable file
};

}  // namespace engine::text

/*
 * Starts FreeType and keeps one face per path, including a null entry for a file that failed, so
 * later requests neither read it again nor repeat its error.
 */
#include "font_library.h"

namespace engine::text {

FontLibrary::FontLibrary() {
    const FT_Error failed = FT_Init_FreeType(&library_);
    if (failed != 0) {
        library_ = nullptr;
        startError_ = "cannot start FreeType (error " + std::to_string(failed) + ")";
    }
}

FontLibrary::~FontLibrary() {
    faces_.clear();  // before the library they belong to
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

FontLibrary::Opened FontLibrary::face(const std::string& path) {
    if (const auto found = faces_.find(path); found != faces_.end())
        return {found->second.get(), {}};
    Opened opened;
    // Nothing is stored in this case, so each request returns the start error.
    if (library_ == nullptr) {
        opened.error = startError_;
        return opened;
    }
    std::unique_ptr<FontFace> face = FontFace::open(library_, path, opened.error);
    opened.face = face.get();
    faces_.emplace(path, std::move(face));
    return opened;
}

}  // namespace engine::text

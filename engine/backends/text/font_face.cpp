/*
 * Opens a font file for FreeType and turns glyph indices into cached coverage bitmaps, one set per
 * pixel size. open() keeps the file's bytes for as long as the face lives, since FreeType reads
 * from them on demand. size() must have succeeded for a pixel size before glyph() is asked for it,
 * and glyph() activates that size again before loading, because a FreeType face has one active
 * size at a time. Metrics pointers and image references stay valid until the face is destroyed:
 * entries are never removed, and the maps do not move them.
 */
#include "font_face.h"

#include <cstdlib>

#include FT_SIZES_H

#include "engine/whole_file.h"

namespace engine::text {

namespace {
// The whole file; false with `error` set (the reader's reason) when it cannot be read or holds
// nothing.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    if (readWholeFile(path, bytes, &error) != WholeFileStatus::Read) return false;
    // An empty file reads without an error, so the reason has to be given here.
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    return true;
}

// FreeType's reason for refusing a font file, in words even when it is built without its own.
std::string freeTypeError(FT_Error code) {
    if (const char* words = FT_Error_String(code)) return words;
    switch (code) {
        case FT_Err_Unknown_File_Format:
            return "unknown file format, or a font file cut short or damaged";
        case FT_Err_Invalid_File_Format:
        case FT_Err_Invalid_Table:
            return "damaged font file";
        case FT_Err_Out_Of_Memory:
            return "out of memory";
        default:
            return "FreeType error " + std::to_string(code);
    }
}

// Rounds 26.6 fixed point up to whole pixels: 64 (1.0) gives 1, 65 gives 2.
int ceilPixels(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}
}  // namespace

std::unique_ptr<FontFace> FontFace::open(FT_Library library, const std::string& path,
                                         std::string& error) {
    std::unique_ptr<FontFace> face(new FontFace);
    if (!readFile(path, face->bytes_, error)) return nullptr;
    const FT_Error failed = FT_New_Memory_Face(
        library, face->bytes_.data(), static_cast<FT_Long>(face->bytes_.size()), 0, &face->face_);
    if (failed != 0) {
        // Keeps the destructor from closing a face that was never opened.
        face->face_ = nullptr;
        error = "not a usable font: " + freeTypeError(failed);
        return nullptr;
    }
    const TableReader file(face->bytes_);
    face->substitution_ = GlyphSubstitution(file);
    face->kerning_ = GlyphKerning(file);
    return face;
}

// The body runs before the members are destroyed, so bytes_ still exists while FreeType closes the
// face. The library must still be running too.
FontFace::~FontFace() {
    if (face_ != nullptr) FT_Done_Face(face_);  // its sizes too
}

const FontFace::SizeMetrics* FontFace::size(int pixelSize) {
    if (auto found = sizes_.find(pixelSize); found != sizes_.end()) {
        // Another pixel size may have been active since this one was made.
        if (FT_Activate_Size(found->second.handle) != 0) return nullptr;
        return &found->second.metrics;
    }
    FT_Size handle = nullptr;
    if (FT_New_Size(face_, &handle) != 0) return nullptr;
    bool ok = FT_Activate_Size(handle) == 0;
    SizeMetrics metrics;
    if (ok && FT_IS_SCALABLE(face_)) {
        ok = FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(pixelSize) * 64, 0, 0) == 0;
        if (ok) {
            // The design ascender and descender are scaled and rounded up here. With 800 and -200
            // in a 1000-unit em at 14 pixels, the ascent is 717/64, so 12, and the height 896/64,
            // so 14.
            const FT_Fixed scale = face_->size->metrics.y_scale;
            metrics.ascent = ceilPixels(FT_MulFix(face_->ascender, scale));
            metrics.height = ceilPixels(FT_MulFix(face_->ascender - face_->descender, scale));
        }
    } else if (ok && face_->num_fixed_sizes > 0) {
        // A bitmap font: the strike nearest the size asked for.
        int best = 0;
        // On a tie the earlier strike stays: with heights 12 and 16, asking for 14 picks 12.
        for (int i = 1; i < face_->num_fixed_sizes; ++i) {
            if (std::abs(face_->available_sizes[i].height - pixelSize) <
                std::abs(face_->available_sizes[best].height - pixelSize))
                best = i;
        }
        ok = FT_Select_Size(face_, best) == 0;
        if (ok) {
            metrics.ascent = ceilPixels(face_->size->metrics.ascender);
            metrics.height = ceilPixels(face_->size->metrics.height);
        }
    } else {
        ok = false;
    }
    if (!ok) {
        // A size that failed is not stored, so the next call for it tries again.
        FT_Done_Size(handle);
        return nullptr;
    }
    const FT_Size_Metrics& scaled = face_->size->metrics;
    const int units = face_->units_per_EM;
    // FreeType's scale is 16.16 per font unit; times the units per em, rounded, it becomes 26.6
    // pixels per em. At 16 pixels and 1000 units, 67109 * 1000 comes to 1024, which is 16 * 64.
    metrics.x = UnitScale((static_cast<std::int64_t>(scaled.x_scale) * units + 32768) >> 16, units);
    metrics.y = UnitScale((static_cast<std::int64_t>(scaled.y_scale) * units + 32768) >> 16, units);
    Size& added = sizes_[pixelSize];
    added.handle = handle;
    added.metrics = metrics;
    return &added.metrics;
}

const GlyphImage& FontFace::glyph(int pixelSize, unsigned index) {
    // Throws std::out_of_range when size() has not stored this pixel size.
    Size& size = sizes_.at(pixelSize);
    if (auto found = size.glyphs.find(index); found != size.glyphs.end()) return found->second;
    // Stored before loading, so a glyph that fails is remembered as empty and not tried again. If
    // only the rendering fails, the advance set below is kept.
    GlyphImage& image = size.glyphs[index];
    if (FT_Activate_Size(size.handle) != 0 || FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0)
        return image;
    FT_GlyphSlot slot = face_->glyph;
    image.advance = static_cast<int>(slot->advance.x);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return image;
    const FT_Bitmap& bitmap = slot->bitmap;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = static_cast<int>(bitmap.width);
    image.rows = static_cast<int>(bitmap.rows);
    image.alpha.resize(static_cast<std::size_t>(image.width) *
                       static_cast<std::size_t>(image.rows));
    for (int row = 0; row < image.rows; ++row) {
        // Rows are pitch bytes apart, which can differ from the width because of padding or packed
        // pixels.
        const unsigned char* from = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        unsigned char* to = image.alpha.data() +
                            static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width);
        // Mono bitmaps pack eight pixels to a byte, leftmost in the highest bit: column 10 is bit
        // 0x20 of byte 1.
        for (int column = 0; column < image.width; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                to[column] = (from[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                to[column] = from[column];
        }
    }
    return image;
}

// FreeType selects a Unicode charmap on opening when the font has one, so code points are looked
// up directly.
unsigned FontFace::glyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(face_, codePoint);
}

}  // namespace engine::text

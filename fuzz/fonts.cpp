// A font file as the desktop draws text with it: a face or an error, never a crash or a read
// outside the file (its layout tables are our own reading), and every line laid out in it has a
// box of its own size's coverage, whatever the font's tables and glyphs claim.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "font_face.h"
#include "harness.h"
#include "line_coverage.h"
#include "line_layout.h"

namespace trelline::fuzz {
namespace {

// A line's box larger than this is not drawn here (a font can claim glyphs of any size); what is
// checked is how it was worked out, which costs nothing for a large one.
constexpr long kMaxBoxPixels = 4L << 20;

FT_Library library() {
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        require(FT_Init_FreeType(&made) == 0, "FreeType starts");
        return made;
    }();
    return shared;
}

// The input as a file the face can open: an anonymous one in memory, named through /proc.
struct MemoryFile {
    explicit MemoryFile(Input input) : fd(memfd_create("font", MFD_CLOEXEC)) {
        require(fd >= 0, "an in-memory file can be made");
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = write(fd, input.data() + written, input.size() - written);
            require(n > 0, "the in-memory file takes the input");
            written += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { close(fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    [[nodiscard]] std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
    int fd;
};

void checkLine(engine::text::FontFace& face, int pixelSize, std::string_view text) {
    const engine::text::LineLayout line = engine::text::layoutLine(face, pixelSize, text);
    require(line.width >= 0 && line.height >= 0, "a line's box is never negative");
    for (const engine::text::PlacedGlyph& glyph : line.glyphs) {
        require(glyph.image != nullptr, "every placed glyph has its picture");
        require(glyph.image->alpha.size() == static_cast<std::size_t>(glyph.image->width) *
                                                 static_cast<std::size_t>(glyph.image->rows),
                "a glyph's coverage is its width times its rows");
    }
    if (static_cast<long>(line.width) * line.height > kMaxBoxPixels) return;
    require(engine::text::lineCoverage(line).size() ==
                static_cast<std::size_t>(line.width) * static_cast<std::size_t>(line.height),
            "a line's coverage fills exactly its box");
}

}  // namespace

void fonts(Input input) {
    const MemoryFile file(input);
    std::string error;
    auto face = engine::text::FontFace::open(library(), file.path(), error);
    if (face == nullptr) {
        require(!error.empty(), "a font that cannot be used says why");
        return;
    }
    // Ligatures, kerning pairs, accents, a missing glyph, bad UTF-8, and spaces at the end.
    constexpr std::string_view kTexts[] = {"Trelline: fi fl AV To Wa",
                                           "\xc2\xa1Gan\xc3\xb3! \xc3\xb1",
                                           "\xe2\x98\x83 \xff\xfe x  ", ""};
    for (const int size : {1, 13, 40}) {
        if (face->size(size) == nullptr) continue;
        for (std::string_view text : kTexts) checkLine(*face, size, text);
    }
}

}  // namespace trelline::fuzz

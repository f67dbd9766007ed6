// The desktop's text renderer (FreeType, backends/text) against SDL_ttf, the library it replaced:
// every font the game ships and the default face, at sizes 8 to 96, on English and Spanish text,
// kerning pairs, ligatures, missing glyphs and malformed UTF-8, must give the same line sizes and
// the same pixels. Then the unusable font files: logged once, drawn in the default face.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "font_library.h"
#include "line_coverage.h"
#include "line_layout.h"
#include "sdl2_test_support.h"
#include "sdl2_text.h"

namespace {

using sdl2_test::LogCapture;
using sdl2_test::TempFolder;

std::vector<std::string> shippedFonts() {
    std::vector<std::string> fonts{TRELLINE_TEST_FONT};
    for (std::string& font : sdl2_test::filesEndingIn(TRELLINE_TEST_PICTURES, {".ttf"}))
        fonts.push_back(std::move(font));
    return fonts;
}

std::vector<int> testedSizes() {
    std::vector<int> sizes;
    for (int size = 8; size <= 40; ++size) sizes.push_back(size);
    for (int size = 44; size <= 96; size += 4) sizes.push_back(size);
    return sizes;
}

// What the game shows (its English and Spanish text tables, digits, spaces) and what it must
// survive.
std::vector<std::string> makeTestedTexts() {
    std::vector<std::string> texts{
        "Trelline",
        "oops! can't contact server",
        "\xC2\xA1Gan\xC3\xB3! \xC3\xB1",                           // ¡Ganó! ñ
        "\xC2\xBFQu\xC3\xA9 pas\xC3\xB3? S\xC3\xAD, est\xC3\xA1",  // ¿Qué pasó? Sí, está
        "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A\xC3\x9C\xC3\x91 \xC3\xBC",  // ÁÉÍÓÚÜÑ ü
        "0123456789 10:42",
        " ",
        "  two  spaces  ",
        "AV To Wa Yo LT P. r, f\"",  // kerning pairs
        "fi fl office waffle",       // ligatures
        "1 Player",
        "x \xE4\xB8\xAD \xE2\x98\x83 y",  // no glyph in these faces: .notdef
        "a\xFF"
        "b\x80"
        "c",               // stray bytes
        "cut \xC3",        // cut short
        "\xE2\x82 short",  // cut short in the middle
        "\xED\xA0\x80 surrogate",
        "\xC0\xAF overlong \xF4\x90\x80\x80 too high",
        "co\xC2\xAD"
        "op\xC2\xA0"
        "nbsp",  // soft hyphen, no-break space
        "tab\there",
        "two\nlines",
        "zero\xE2\x80\x8Bwidth",  // a zero-width space
    };
    for (const char* table : {"english.plist", "spanish.plist"}) {
        std::string error;
        const auto strings = engine::plist::readStringDictionary(
            std::string(TRELLINE_TEST_TEXT_TABLES) + "/" + table, &error);
        EXPECT_TRUE(strings.has_value()) << table << ": " << error;
        if (!strings) continue;
        for (const auto& [identifier, text] : *strings) texts.push_back(text);
    }
    return texts;
}

const std::vector<std::string>& testedTexts() {
    static const std::vector<std::string> texts = makeTestedTexts();
    return texts;
}

// A printable form of a text for failure messages.
std::string shown(const std::string& text) {
    std::ostringstream out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            out << c;
        else
            out << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    }
    return out.str();
}

class Sdl2Text : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_F(Sdl2Text, SizesAndPixelsAreThoseOfTheEarlierRenderer) {
    engine::sdl2::TextRenderer renderer(TRELLINE_TEST_FONT);
    engine::text::FontLibrary library;
    ASSERT_TRUE(library.ready()) << library.startError();
    int compared = 0;
    int failures = 0;
    std::ostringstream report;
    const auto fail = [&](const std::string& what) {
        if (++failures <= 25) report << what << "\n";
    };
    for (const std::string& font : shippedFonts()) {
        engine::text::FontFace* face = library.face(font).face;
        ASSERT_NE(face, nullptr) << font;
        const std::string name = std::filesystem::path(font).filename().string();
        for (const int size : testedSizes()) {
            std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)> reference(
                TTF_OpenFont(font.c_str(), size), &TTF_CloseFont);
            ASSERT_NE(reference, nullptr) << TTF_GetError();
            for (const std::string& text : testedTexts()) {
                const std::string where =
                    name + " " + std::to_string(size) + " '" + shown(text) + "'";
                int width = 0;
                int height = 0;
                ASSERT_EQ(TTF_SizeUTF8(reference.get(), text.c_str(), &width, &height), 0);
                const engine::Size measured = renderer.measure(font, size, text);
                ++compared;
                if (measured.width != static_cast<float>(width) ||
                    measured.height != static_cast<float>(height)) {
                    fail(where + ": measured " + std::to_string(int(measured.width)) + "x" +
                         std::to_string(int(measured.height)) + ", expected " +
                         std::to_string(width) + "x" + std::to_string(height));
                    continue;
                }
                if (width == 0) continue;  // nothing to render
                SDL_Surface* expected = TTF_RenderUTF8_Blended(reference.get(), text.c_str(),
                                                               SDL_Color{255, 255, 255, 255});
                ASSERT_NE(expected, nullptr) << where << ": " << TTF_GetError();
                const engine::text::LineLayout line = engine::text::layoutLine(*face, size, text);
                const std::vector<unsigned char> coverage = engine::text::lineCoverage(line);
                ASSERT_EQ(line.width, expected->w) << where;
                ASSERT_EQ(line.height, expected->h) << where;
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(expected, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(expected);
                ASSERT_NE(argb, nullptr);
                int differing = 0;
                int worst = 0;
                for (int y = 0; y < argb->h; ++y) {
                    const auto* row = reinterpret_cast<const Uint32*>(
                        static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
                    for (int x = 0; x < argb->w; ++x) {
                        const int want = static_cast<int>(row[x] >> 24);
                        const int got = coverage[static_cast<std::size_t>(y * line.width + x)];
                        if (want != got) ++differing;
                        worst = std::max(worst, std::abs(want - got));
                    }
                }
                SDL_FreeSurface(argb);
                if (differing != 0) {
                    fail(where + ": " + std::to_string(differing) + " pixels differ, by up to " +
                         std::to_string(worst));
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << failures << " of " << compared << " lines differ:\n" << report.str();
    EXPECT_GT(compared, 1000);
}

TEST_F(Sdl2Text, HeadlessBackendMeasuresAsTheDesktopDoes) {
    engine::HeadlessBackend headless;
    engine::sdl2::TextRenderer renderer(TRELLINE_TEST_FONT);
    for (const std::string& font : shippedFonts()) {
        for (const int size : {9, 20, 31, 48}) {
            for (const std::string& text : testedTexts()) {
                const engine::Size desktop = renderer.measure(font, size, text);
                const engine::Size measured =
                    headless.measureText(font, static_cast<float>(size), text);
                EXPECT_EQ(measured.width, desktop.width)
                    << font << " " << size << " " << shown(text);
                EXPECT_EQ(measured.height, desktop.height) << font << " " << size;
            }
        }
    }
}

TEST_F(Sdl2Text, EmptyTextHasNoWidthAndRendersNothing) {
    engine::sdl2::TextRenderer renderer(TRELLINE_TEST_FONT);
    std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)> reference(
        TTF_OpenFont(TRELLINE_TEST_FONT, 30), &TTF_CloseFont);
    int width = -1;
    int height = -1;
    ASSERT_EQ(TTF_SizeUTF8(reference.get(), "", &width, &height), 0);
    const engine::Size measured = renderer.measure(TRELLINE_TEST_FONT, 30, "");
    EXPECT_EQ(measured.width, static_cast<float>(width));
    EXPECT_EQ(measured.height, static_cast<float>(height));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(software, nullptr) << SDL_GetError();
    renderer.setRenderer(software);
    EXPECT_FALSE(renderer.render(TRELLINE_TEST_FONT, 30, "").has_value());
    renderer.setRenderer(nullptr);
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(target);
}

// A rendered line is a white texture whose alpha is the coverage: drawn white on black, each
// pixel's grey is the coverage (within one level of the blend's rounding).
TEST_F(Sdl2Text, RenderedLineIsAWhiteTextureOfTheLinesCoverage) {
    engine::sdl2::TextRenderer renderer(TRELLINE_TEST_FONT);
    engine::text::FontLibrary library;
    const engine::text::LineLayout line = engine::text::layoutLine(
        *library.face(TRELLINE_TEST_FONT).face, 24, "\xC2\xA1Gan\xC3\xB3!");
    const std::vector<unsigned char> coverage = engine::text::lineCoverage(line);
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, line.width, line.height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(software, nullptr) << SDL_GetError();
    renderer.setRenderer(software);
    const auto rendered = renderer.render(TRELLINE_TEST_FONT, 24, "\xC2\xA1Gan\xC3\xB3!");
    ASSERT_TRUE(rendered.has_value());
    EXPECT_EQ(rendered->width, line.width);
    EXPECT_EQ(rendered->height, line.height);
    EXPECT_EQ(renderer.cachedLines(), 1U);
    SDL_SetRenderDrawColor(software, 0, 0, 0, 255);
    SDL_RenderClear(software);
    SDL_RenderCopy(software, rendered->texture, nullptr, nullptr);
    SDL_RenderPresent(software);
    int worst = 0;
    int lit = 0;
    for (int y = 0; y < target->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(target->pixels) + y * target->pitch);
        for (int x = 0; x < target->w; ++x) {
            const int want = coverage[static_cast<std::size_t>(y * line.width + x)];
            const int red = static_cast<int>((row[x] >> 16) & 0xFF);
            const int blue = static_cast<int>(row[x] & 0xFF);
            worst = std::max({worst, std::abs(red - want), std::abs(blue - want)});
            lit += want > 128 ? 1 : 0;
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(lit, 50);
    // Not drawn for 120 frames: dropped.
    for (int frame = 0; frame < 240; ++frame) renderer.endFrame();
    EXPECT_EQ(renderer.cachedLines(), 0U);
    renderer.setRenderer(nullptr);
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(target);
}

// Files that are no usable font: one log line each, and text measured in the default face.
TEST_F(Sdl2Text, UnusableFontFilesFallBackToTheDefaultFaceWithOneLogLine) {
    TempFolder folder;
    {
        std::ofstream(folder.file("empty.ttf"), std::ios::binary);
        std::ofstream garbage(folder.file("garbage.ttf"), std::ios::binary);
        for (int i = 0; i < 4096; ++i) garbage.put(static_cast<char>((i * 7919) & 0xFF));
        // A real font cut short after its table directory.
        std::ifstream real(TRELLINE_TEST_FONT, std::ios::binary);
        std::vector<char> head(2000);
        real.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(folder.file("cut.ttf"), std::ios::binary).write(head.data(), real.gcount());
        std::filesystem::create_directories(folder.file("folder.ttf"));
    }
    engine::sdl2::TextRenderer renderer(TRELLINE_TEST_FONT);
    const engine::Size fallback = renderer.measure(TRELLINE_TEST_FONT, 32, "Hola");
    ASSERT_GT(fallback.width, 0.0f);
    for (const char* name : {"missing.ttf", "empty.ttf", "garbage.ttf", "cut.ttf", "folder.ttf"}) {
        LogCapture log;
        const std::string path = folder.file(name);
        EXPECT_EQ(renderer.measure(path, 32, "Hola"), fallback) << name;
        EXPECT_EQ(renderer.measure(path, 32, "Hola"), fallback) << name;
        EXPECT_EQ(log.containing(path), 1U) << log.all();
        EXPECT_EQ(log.containing("using the default face"), 1U) << log.all();
    }
}

// Malformed UTF-8 of every kind ends, shows U+FFFD (or .notdef) per bad byte, and never reads
// past the text.
TEST_F(Sdl2Text, MalformedTextAlwaysEnds) {
    engine::text::FontLibrary library;
    engine::text::FontFace* face = library.face(TRELLINE_TEST_FONT).face;
    ASSERT_NE(face, nullptr);
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    for (const std::string& text :
         {every, std::string(300, '\xF0'), std::string(300, '\x80'), std::string("\xE2\x82")}) {
        const engine::text::LineLayout line = engine::text::layoutLine(*face, 16, text);
        EXPECT_GT(line.width, 0);
        EXPECT_FALSE(line.glyphs.empty());
    }
    // A NUL ends the text, as it ends a C string.
    const engine::text::LineLayout cut =
        engine::text::layoutLine(*face, 16, std::string("ab\0cd", 5));
    EXPECT_EQ(cut.glyphs.size(), 2U);
}

}  // namespace

// The comparison above is only as strong as its texts: they do reach the kerning of every face
// (GPOS pairs, or the legacy kern table of the one face without them), and the ligatures of the
// faces that have some ("fi").
TEST_F(Sdl2Text, TextsReachKerningAndLigatures) {
    engine::text::FontLibrary library;
    int facesWithLigatures = 0;
    for (const std::string& font : shippedFonts()) {
        engine::text::FontFace* face = library.face(font).face;
        ASSERT_NE(face, nullptr);
        int kernedPairs = 0;
        for (const char* pair : {"AV", "To", "Wa", "Yo", "LT", "P.", "r,"}) {
            const engine::text::LineLayout line = engine::text::layoutLine(*face, 48, pair);
            ASSERT_EQ(line.glyphs.size(), 2U);
            const engine::text::GlyphImage& first = *line.glyphs[0].image;
            const engine::text::GlyphImage& second = *line.glyphs[1].image;
            // Without kerning the second glyph's bitmap starts one advance after the first's pen.
            const int unkerned = first.advance / 64 + second.left - first.left;
            if (line.glyphs[1].x - line.glyphs[0].x != unkerned) ++kernedPairs;
        }
        // The default face's kerning for the default script pairs no Latin letters (the earlier
        // renderer agrees, above); the game's faces all kern.
        if (font != TRELLINE_TEST_FONT) {
            EXPECT_GT(kernedPairs, 0) << font;
        }
        if (engine::text::layoutLine(*face, 48, "fi").glyphs.size() == 1) ++facesWithLigatures;
    }
    EXPECT_GE(facesWithLigatures, 1);
}

// A face whose layout tables are damaged (FreeType itself does not read them): text is still laid
// out, with no read outside the file, whatever the bytes say.
TEST_F(Sdl2Text, DamagedLayoutTablesStillLetTextBeLaidOut) {
    TempFolder folder;
    std::ifstream in(std::string(TRELLINE_TEST_PICTURES) + "/GOTHIC.ttf", std::ios::binary);
    const std::vector<unsigned char> original((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    ASSERT_GT(original.size(), 1000U);
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(original[at] << 8 | original[at + 1]);
    };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    engine::text::FontLibrary library;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::vector<unsigned char> damaged = original;
        unsigned state = seed;
        for (unsigned table = 0; table < u16(4); ++table) {
            const std::size_t record = 12 + 16 * std::size_t{table};
            const unsigned tag = u32(record);
            if (tag != 0x47535542u && tag != 0x47504F53u) continue;  // GSUB, GPOS
            const std::size_t offset = u32(record + 8);
            const std::size_t length = u32(record + 12);
            // Seeds 1-6 scramble a few bytes (counts, offsets); 7-12 every byte.
            for (std::size_t at = offset + 4; at < offset + length; ++at) {
                state = state * 1103515245u + 12345u;
                if (seed > 6 || (state >> 16) % 97 == 0)
                    damaged[at] = static_cast<unsigned char>(state >> 24);
            }
        }
        const std::string path = folder.file("damaged" + std::to_string(seed) + ".ttf");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
        engine::text::FontFace* face = library.face(path).face;
        ASSERT_NE(face, nullptr) << seed;
        for (const std::string& text : testedTexts()) {
            const engine::text::LineLayout line = engine::text::layoutLine(*face, 20, text);
            EXPECT_GT(line.height, 0) << seed << " " << shown(text);
        }
    }
}

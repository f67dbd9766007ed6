// The line metrics the engine works out from a font file's tables (engine/font_metrics.h) are the
// ones SDL_ttf gives, as the desktop's text does (tests/engine/sdl2_text_test.cpp): for every font
// the game ships, at every size it could be drawn at, the same ascent and line height. The
// browser's text is laid out with them.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/font_metrics.h"

namespace {

std::vector<unsigned char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> shippedFonts() {
    std::vector<std::filesystem::path> fonts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TRELLINE_RESOURCE_DIR)) {
        if (entry.path().extension() == ".ttf") fonts.push_back(entry.path());
    }
    return fonts;
}

class FontMetricsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    void TearDown() override { TTF_Quit(); }
};

TEST_F(FontMetricsTest, AscentAndHeightAreSdlTtfsForEveryShippedFontAndSize) {
    const std::vector<std::filesystem::path> fonts = shippedFonts();
    ASSERT_GE(fonts.size(), 4u);
    for (const auto& font : fonts) {
        const std::optional<engine::FontMetrics> metrics = engine::readFontMetrics(bytesOf(font));
        ASSERT_TRUE(metrics) << font;
        for (int size = 6; size <= 160; ++size) {
            TTF_Font* face = TTF_OpenFont(font.c_str(), size);
            ASSERT_NE(face, nullptr) << font << ": " << TTF_GetError();
            const engine::LineMetrics line = engine::lineMetricsAt(*metrics, size);
            EXPECT_EQ(line.ascent, TTF_FontAscent(face)) << font << " at " << size;
            EXPECT_EQ(line.height, TTF_FontHeight(face)) << font << " at " << size;
            TTF_CloseFont(face);
        }
    }
}

TEST(FontMetrics, FilesThatAreNoFontsGiveNothing) {
    const std::vector<unsigned char> font =
        bytesOf(std::filesystem::path(TRELLINE_RESOURCE_DIR) / "res" / "GOTHIC.ttf");
    ASSERT_GT(font.size(), 1000u);
    const std::vector<std::vector<unsigned char>> broken{
        {},
        {'O', 'T', 'T'},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0},
        std::vector<unsigned char>(font.begin(), font.begin() + 40),  // tables cut off
    };
    for (const auto& bytes : broken) {
        EXPECT_FALSE(engine::readFontMetrics(bytes)) << bytes.size() << " bytes";
    }
}

TEST(FontMetrics, SizesWithoutPixelsMeasureNothing) {
    const engine::FontMetrics metrics{1000, 900, -250};
    EXPECT_EQ(engine::lineMetricsAt(metrics, 0).height, 0);
    EXPECT_EQ(engine::lineMetricsAt(metrics, -3).ascent, 0);
    EXPECT_EQ(engine::lineMetricsAt({0, 900, -250}, 20).height, 0);
}

}  // namespace

// The shipped resource folders hold every file the game names, and each is what its loader expects:
// sheets with their frames, layouts with the nodes the screens look up, text tables with every text
// id, fonts that draw Spanish, and short, distinct sound effects.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "resource_catalogue.h"
#include "resource_files.h"

namespace {

namespace cat = resource_catalogue;
namespace files = resource_files;

// Turns a test parameter into a name gtest accepts, since parameterised test names may hold only
// letters, digits and underscores. Every other character becomes an underscore, so "Neuron W03
// Demibold.ttf" gives "Neuron_W03_Demibold_ttf". Names must also be unique within a suite: two
// parameters that differ only in punctuation would collide.
struct NameCase {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& tested) const {
        std::string name;
        for (char c : std::string(tested.param)) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
        }
        return name;
    }
};

// Builds complete file names from the catalogue's parts, so a themed sheet appears once per theme,
// as "chalk_GamePlay.plist" and "neon_GamePlay.plist". A name listed twice in the catalogue would
// give two tests the same name.
std::vector<std::string> everyNamedFile() {
    std::vector<std::string> names = cat::kPictures;
    for (const std::string& theme : cat::kThemes) {
        for (const cat::Sheet& sheet : cat::kSheets) names.push_back(theme + sheet.name);
        for (const std::string& picture : cat::kThemedPictures) names.push_back(theme + picture);
    }
    // These lists already hold full names (the sounds carry their theme prefix), so nothing is
    // added. The loop goes over pointers to avoid copying the vectors.
    for (const auto* list : {&cat::kFonts, &cat::kSounds, &cat::kTextTables}) {
        names.insert(names.end(), list->begin(), list->end());
    }
    for (const cat::Layout& layout : cat::kLayouts) names.push_back(layout.base + ".layout.json");
    return names;
}

// ---- files ----------------------------------------------------------------------------------

class NamedFile : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedFile, IsInTheSearchFolders) {
    EXPECT_TRUE(files::find(GetParam()).has_value()) << GetParam();
}

// gtest evaluates the list when it registers the parameterised tests during its initialisation, by
// which time the catalogue's global vectors have been constructed.
INSTANTIATE_TEST_SUITE_P(Resources, NamedFile, ::testing::ValuesIn(everyNamedFile()), NameCase{});

// Goes further than NamedFile for pictures: a file that exists but yields no size fails here. The
// pictures behind the sprite sheets are not in this list; ThemedSheet reaches them through the
// texture name each sheet gives.
class NamedPicture : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedPicture, Decodes) {
    EXPECT_TRUE(files::pictureSize(GetParam()).has_value()) << GetParam();
}

std::vector<std::string> everyPictureFile() {
    std::vector<std::string> names = cat::kPictures;
    for (const std::string& theme : cat::kThemes) {
        for (const std::string& picture : cat::kThemedPictures) names.push_back(theme + picture);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Resources, NamedPicture, ::testing::ValuesIn(everyPictureFile()),
                         NameCase{});

// ---- sprite sheets --------------------------------------------------------------------------

struct SheetCase {
    std::string theme;
    cat::Sheet sheet;
    // gtest finds this by argument-dependent lookup and prints the sheet's full name in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.theme + c.sheet.name; }
};

// Pairs each theme with each sheet, including those whose frame list is empty: they still get the
// checks on their picture and on the bounds of their frames.
std::vector<SheetCase> sheetCases() {
    std::vector<SheetCase> cases;
    for (const std::string& theme : cat::kThemes) {
        for (const cat::Sheet& sheet : cat::kSheets) cases.push_back({theme, sheet});
    }
    return cases;
}

class ThemedSheet : public ::testing::TestWithParam<SheetCase> {};

// The sheet and its picture are asserted because the code below dereferences both; the frame
// checks only record failures, so one run reports all the bad frames of a sheet.
TEST_P(ThemedSheet, HasEveryNamedFrameInsideItsPicture) {
    const std::string name = GetParam().theme + GetParam().sheet.name;
    std::string error;
    const auto sheet = files::readSheet(name, error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_FALSE(sheet->frames.empty()) << name << " has no frames";
    const auto picture = files::pictureSize(sheet->texture);
    ASSERT_TRUE(picture) << name << ": picture " << sheet->texture << " missing or unreadable";
    // One-way check: the sheet may hold frames the catalogue does not list. The main menu sheets
    // list none here because MainMenuSheets checks their frames as a group.
    for (const std::string& frame : GetParam().sheet.frames) {
        EXPECT_TRUE(sheet->frames.contains(frame)) << name << " lacks " << frame;
    }
    // Covers all frames in the sheet, not just the listed ones. A frame may touch the edge but not
    // cross it: in a picture 128 wide, x 100 with width 28 passes and width 29 fails.
    for (const auto& [frame, r] : sheet->frames) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
                    r.x + r.width <= picture->width && r.y + r.height <= picture->height)
            << name << ": " << frame << " leaves the picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, ThemedSheet, ::testing::ValuesIn(sheetCases()),
                         [](const auto& tested) {
                             // SheetCase does not convert to a string, which NameCase needs, so
                             // the full sheet name is wrapped in a parameter record of its own
                             // with the same index.
                             return NameCase{}(::testing::TestParamInfo<std::string>(
                                 tested.param.theme + tested.param.sheet.name, tested.index));
                         });

// The parameter is a theme prefix such as "neon_", put before each of the menu's sheet names.
class MainMenuSheets : public ::testing::TestWithParam<std::string> {};

TEST_P(MainMenuSheets, TogetherHoldEveryMenuFrame) {
    // Collects the frames of all the sheets before checking any, because a menu frame may come
    // from whichever sheet holds it.
    std::set<std::string> frames;
    for (const std::string& sheetName : cat::kMainMenuSheets) {
        std::string error;
        const auto sheet = files::readSheet(GetParam() + sheetName, error);
        ASSERT_TRUE(sheet) << error;
        for (const auto& entry : sheet->frames) frames.insert(entry.first);
    }
    for (const std::string& frame : cat::kMainMenuFrames) {
        EXPECT_TRUE(frames.contains(frame)) << GetParam() << " main menu lacks " << frame;
    }
}

TEST_P(MainMenuSheets, NameEachFrameOnce) {
    // A sheet added later takes over a frame name an earlier one had, so sheets loaded together
    // must not share a name.
    std::map<std::string, std::string> owner;
    for (const std::string& sheetName : cat::kMainMenuSheets) {
        std::string error;
        const auto sheet = files::readSheet(GetParam() + sheetName, error);
        ASSERT_TRUE(sheet) << error;
        for (const auto& entry : sheet->frames) {
            // emplace leaves an existing entry untouched, so on a repeated name `fresh` is false
            // and `it->second` still names the first sheet that had it, which the message reports
            // beside the current one.
            const auto [it, fresh] = owner.emplace(entry.first, sheetName);
            EXPECT_TRUE(fresh) << entry.first << " is in " << it->second << " and " << sheetName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, MainMenuSheets, ::testing::ValuesIn(cat::kThemes), NameCase{});

// ---- layouts --------------------------------------------------------------------------------

class LayoutFile : public ::testing::TestWithParam<cat::Layout> {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use
    // layout_["root"] without checking it again. The discarded check has to come first, because
    // value() throws on anything that is not an object.
    void SetUp() override {
        layout_ = files::readLayout(GetParam().base);
        ASSERT_FALSE(layout_.is_discarded())
            << GetParam().base << ".layout.json missing or not JSON";
        ASSERT_EQ(layout_.value("format", std::string()), "trelline-layout");
        ASSERT_TRUE(layout_.contains("root"));
    }
    // Loaded afresh for each test, as gtest builds a new fixture every time. It is not const, so
    // indexing it with an absent key would insert a null instead of failing.
    nlohmann::json layout_;
};

TEST_P(LayoutFile, RootCarriesTheScreensClassName) {
    // A missing customClass reads as an empty string, so it shows up as a failed comparison rather
    // than an exception.
    EXPECT_EQ(layout_["root"].value("customClass", std::string()), GetParam().customClass);
}

TEST_P(LayoutFile, HasEveryNodeTheScreenLooksUp) {
    const nlohmann::json& root = layout_["root"];
    for (const cat::LayoutNode& wanted : GetParam().nodes) {
        // An empty parent name means the root itself; otherwise the parent is looked up first, and
        // the wanted node is then searched for under it.
        const nlohmann::json* parent =
            wanted.parent.empty() ? &root : files::child(root, wanted.parent);
        ASSERT_NE(parent, nullptr) << "no parent " << wanted.parent;
        const nlohmann::json* record = files::child(*parent, wanted.name);
        ASSERT_NE(record, nullptr) << GetParam().base << " lacks " << wanted.name;
        // Nodes catalogued without a type only have to exist. A wrong type is recorded and the
        // loop goes on, while a missing node ends the test because `record` would be null.
        if (!wanted.type.empty()) {
            EXPECT_EQ(record->value("type", std::string()), wanted.type) << wanted.name;
        }
    }
}

// Walks every record below `node`, giving each with the lowest z on the way down from the root.
template <class Visit>
void walk(const nlohmann::json& node, int lowestZ, Visit visit) {
    // A record without "children" is a leaf and ends the recursion. The starting node itself is
    // never passed to `visit`, only what lies below it.
    const auto children = node.find("children");
    if (children == node.end()) return;
    for (const nlohmann::json& record : *children) {
        // A missing z counts as 0. Taking the minimum lets a low ancestor pull down what it
        // contains: a record with z 5 inside one with z -100 is reported as -100.
        const int z = std::min(lowestZ, record.value("z", 0));
        visit(record, z);
        // `visit` is copied at each level, so a visitor that gathers results must hold them by
        // reference.
        walk(record, z, visit);
    }
}

TEST_P(LayoutFile, ButtonsCallOnClick) {
    // The z is ignored here, so the starting value has no effect. A layout without buttons passes.
    walk(layout_["root"], 0, [](const nlohmann::json& record, int) {
        if (record.value("type", std::string()) != "Button") return;
        EXPECT_EQ(record.value("clickCallback", std::string()), cat::kClickCallback)
            << record.value("name", std::string());
    });
}

TEST_P(LayoutFile, TextsAndButtonsLieAboveTintAndFrame) {
    // Pop-ups put their tint at z -100 and their frame at -90 behind the layout's own nodes.
    walk(layout_["root"], 1000, [](const nlohmann::json& record, int z) {
        const std::string type = record.value("type", std::string());
        if (type == "Text" || type == "Button") {
            // Strictly above: -89 passes and -90 fails. A text with z 5 inside a parent with z -95
            // fails too, as its lowest z is -95.
            EXPECT_GT(z, -90) << record.value("name", std::string());
        }
    });
}

TEST_P(LayoutFile, TextsUseShippedFonts) {
    walk(layout_["root"], 0, [](const nlohmann::json& record, int) {
        if (record.value("type", std::string()) != "Text") return;
        const std::string font = record.value("font", std::string());
        // The name must match a catalogue entry exactly; a text without a font reads as "" and
        // fails.
        EXPECT_NE(std::find(cat::kFonts.begin(), cat::kFonts.end(), font), cat::kFonts.end())
            << record.value("name", std::string()) << " names the font \"" << font << "\"";
    });
}

// Layout base names serve directly as test names, so they must stay purely alphanumeric or go
// through NameCase.
INSTANTIATE_TEST_SUITE_P(Resources, LayoutFile, ::testing::ValuesIn(cat::kLayouts),
                         [](const auto& tested) { return tested.param.base; });

TEST(GameSceneLayout, TextsLieAboveWhatTheScreenPutsUnderThem) {
    // The screen adds its own elements after loading the layout; at an equal z-order the later one
    // is drawn on top, so each text needs a z-order above the element it is written on.
    struct Above {
        std::string path;  // "parent/name" or "name" under the root
        int z;             // z-order of the element beneath, as the screen adds it
        const char* beneath;
    };
    const std::vector<Above> cases{
        {"lbl_parent/lblEasy", 1, "the difficulty buttons"},
        {"lbl_parent/lblMedium", 1, "the difficulty buttons"},
        {"lbl_parent/lblHard", 1, "the difficulty buttons"},
        {"lbl_parent/lblOffline", 1, "the two-player button"},
        {"lbl_parent/lblOnline", -99, "the two-player frame"},
        {"lblPlayersPopUp", -1, "the notice's backdrop"},
        {"lbl_P1_W", -90, "the scoreboard and its icons"},
        {"lbl_P2_W", -90, "the scoreboard and its icons"},
        {"lblDraw", -90, "the scoreboard and its icons"},
        {"lblX", -90, "the scoreboard and its icons"},
        {"lblO", -90, "the scoreboard and its icons"},
    };
    const nlohmann::json layout = files::readLayout("GameScene");
    ASSERT_FALSE(layout.is_discarded());
    for (const Above& above : cases) {
        // Against the screen's own children what counts is the z-order of the text's ancestor
        // among the root's children (a deeper z orders only within that ancestor).
        const auto slash = above.path.find('/');
        // Without a slash, find returns npos and substr yields the whole path, so "lblX" is its
        // own top node. "lbl_parent/lblEasy" splits at 10 into "lbl_parent" and "lblEasy".
        const nlohmann::json* top = files::child(layout["root"], above.path.substr(0, slash));
        ASSERT_NE(top, nullptr) << above.path;
        const nlohmann::json* node =
            slash == std::string::npos ? top : files::child(*top, above.path.substr(slash + 1));
        ASSERT_NE(node, nullptr) << above.path;
        // The nested node only has to exist; the z compared is that of `top`. The three difficulty
        // labels therefore all require lbl_parent to have a z of at least 2.
        const int z = top->value("z", 0);
        EXPECT_GT(z, above.z) << above.path << " would be drawn under " << above.beneath;
    }
}

// ---- text tables ----------------------------------------------------------------------------

class TextTable : public ::testing::TestWithParam<std::string> {};

TEST_P(TextTable, HasATextForEveryId) {
    std::string error;
    const auto table = files::readStringTable(GetParam(), error);
    ASSERT_TRUE(table) << error;
    for (const std::string& id : cat::kTextIds) {
        const auto it = table->find(id);
        // Fatal because the next line dereferences `it`. An empty text is only recorded, so the
        // remaining ids are still checked.
        ASSERT_NE(it, table->end()) << GetParam() << " lacks " << id;
        EXPECT_FALSE(it->second.empty()) << GetParam() << ": " << id << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, TextTable, ::testing::ValuesIn(cat::kTextTables), NameCase{});

TEST(TextTables, SpanishDiffersFromEnglish) {
    std::string error;
    const auto english = files::readStringTable("english.plist", error);
    const auto spanish = files::readStringTable("spanish.plist", error);
    ASSERT_TRUE(english && spanish) << error;
    // at() throws if the id is absent, which gtest by default reports as a failure of this test.
    EXPECT_NE(english->at("lblHard"), spanish->at("lblHard"));
    EXPECT_NE(english->at("lblInfo"), spanish->at("lblInfo"));
}

TEST(TextTables, SpanishTranslatesEveryText) {
    // Only the word that is the same in both languages and the game's name may repeat.
    const std::set<std::string> same{"lblNo", "lbl_parent"};
    std::string error;
    const auto english = files::readStringTable("english.plist", error);
    const auto spanish = files::readStringTable("spanish.plist", error);
    ASSERT_TRUE(english && spanish) << error;
    for (const std::string& id : cat::kTextIds) {
        // Ids absent from either table are passed over: TextTable already reports them, and at()
        // below would throw.
        if (same.contains(id) || !english->contains(id) || !spanish->contains(id)) continue;
        EXPECT_NE(english->at(id), spanish->at(id)) << id << " is not translated";
    }
}

// ---- fonts ----------------------------------------------------------------------------------

class Font : public ::testing::TestWithParam<std::string> {
  protected:
    // Opening a font needs SDL_ttf initialised; this does it once before the suite's first test,
    // and TearDownTestSuite undoes it after the last.
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_P(Font, OpensAndDrawsSpanishLetters) {
    const auto path = files::find(GetParam());
    ASSERT_TRUE(path) << GetParam();
    // Opening requires a size, but which glyphs a font provides does not depend on it.
    TTF_Font* font = TTF_OpenFont(path->c_str(), 24);
    ASSERT_NE(font, nullptr) << GetParam() << ": " << TTF_GetError();
    for (char32_t letter = U'A'; letter <= U'z'; ++letter) {
        // Skips the six punctuation characters that ASCII places between 'Z' and 'a', leaving the
        // 52 letters.
        if (letter > U'Z' && letter < U'a') continue;
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, static_cast<Uint32>(letter)))
            << GetParam() << " lacks U+" << std::hex << static_cast<unsigned>(letter);
    }
    for (char32_t letter : cat::kSpanishLetters) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, static_cast<Uint32>(letter)))
            << GetParam() << " lacks U+" << std::hex << static_cast<unsigned>(letter);
    }
    // Reached whichever letters are missing, because the checks since the font was opened do not
    // return on failure.
    TTF_CloseFont(font);
}

INSTANTIATE_TEST_SUITE_P(Resources, Font, ::testing::ValuesIn(cat::kFonts), NameCase{});

// The letters of `text` that `face` does not draw, as text for a failure message.
std::string missingLetters(const files::FontFace& face, const std::string& text) {
    std::string missing;
    // Works on code points, not bytes: "ñ" is two bytes in UTF-8 but one letter to look up. A
    // letter that is missing and occurs twice is listed twice; an empty result means the face
    // draws the whole text.
    for (char32_t letter : files::decodeUtf8(text)) {
        if (!face.provides(letter)) {
            missing += " U+" + std::to_string(static_cast<unsigned>(letter));
        }
    }
    return missing;
}

TEST(FontCoverage, ThemeFontsDrawEveryTextOfBothTables) {
    // A localized caption is written in the theme's font, so both fonts draw every text.
    for (const std::string& font : cat::kCaptionFonts) {
        const files::FontFace face(font, 24);
        ASSERT_TRUE(face.isOpen()) << font;
        for (const std::string& tableName : cat::kTextTables) {
            std::string error;
            const auto table = files::readStringTable(tableName, error);
            ASSERT_TRUE(table) << error;
            // Goes through all the table's entries, including ids the catalogue does not list.
            for (const auto& [id, text] : *table) {
                // Comparing with "" instead of testing for emptiness makes gtest print the missing
                // letters.
                EXPECT_EQ(missingLetters(face, text), "")
                    << font << " cannot draw " << tableName << " " << id << ": " << text;
            }
        }
    }
}

TEST(FontCoverage, EveryFixedTextIsDrawnByItsFont) {
    for (const cat::FixedTexts& fixed : cat::kFixedTexts) {
        const files::FontFace face(fixed.font, 24);
        ASSERT_TRUE(face.isOpen()) << fixed.font;
        // Each text is tried only with the font it is listed under. A digit string such as
        // "0123456789" stands for any number the screens may write.
        for (const std::string& text : fixed.texts) {
            EXPECT_EQ(missingLetters(face, text), "") << fixed.font << " cannot draw: " << text;
        }
    }
}

TEST(FontLicences, EveryFontHasItsLicenceBesideIt) {
    const std::filesystem::path folder =
        std::filesystem::path(TRELLINE_RESOURCE_DIR) / "res" / "fonts-licences";
    for (const std::string& font : cat::kFonts) {
        const auto licence =
            folder / (std::filesystem::path(font).stem().string() + ".copyright.txt");
        EXPECT_TRUE(std::filesystem::is_regular_file(licence)) << licence;
    }
}

// ---- sounds ---------------------------------------------------------------------------------

class SoundEffect : public ::testing::TestWithParam<std::string> {};

TEST_P(SoundEffect, IsASmallMp3) {
    const auto path = files::find(GetParam());
    ASSERT_TRUE(path) << GetParam();
    const std::string bytes = files::readBytes(*path);
    // Guards the indexing of the first two bytes below.
    ASSERT_GE(bytes.size(), 4U);
    // Plain char may be signed, in which case a 0xFF byte would compare as -1; the casts keep both
    // bytes in 0 to 255.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second. A second byte of 0xFB passes, since 0xFB & 0xE0 is 0xE0, while 0x1B gives 0.
    // Files that open with an ID3 tag have no sync at the start, hence the alternative below.
    const bool frameSync = b0 == 0xFF && (b1 & 0xE0) == 0xE0;
    EXPECT_TRUE(frameSync || bytes.starts_with("ID3")) << GetParam() << " is not an MP3 stream";
    EXPECT_LT(bytes.size(), 64U * 1024U) << GetParam() << " is larger than a short effect needs";
}

INSTANTIATE_TEST_SUITE_P(Resources, SoundEffect, ::testing::ValuesIn(cat::kSounds), NameCase{});

TEST(SoundEffects, EachEffectAndThemeSoundsDifferent) {
    std::set<std::string> contents;
    for (const std::string& name : cat::kSounds) {
        const auto path = files::find(name);
        ASSERT_TRUE(path) << name;
        // insert reports false when the same bytes are already in the set. Only byte-identical
        // files count as repeats; the same sound encoded differently would pass.
        EXPECT_TRUE(contents.insert(files::readBytes(*path)).second) << name << " repeats another";
    }
}

}  // namespace

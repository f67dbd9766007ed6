// The text table by device language, and localized text widgets in the theme's font. The tables are
// small files made here, in a resource root of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "core_test_support.h"
#include "engine/file_utils.h"
#include "engine/node.h"
#include "engine/widgets.h"
#include "gui/LocManager.h"
#include "gui/LocalizationManager.h"

namespace {

using gui::LocManager;

// LocManager's table and the FileUtils settings outlive a single test. The fixture therefore
// points both at its own files and starts each test with the Spanish table loaded.
class Localization : public coretest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // std::ofstream creates no directories; without this one writeTable would write nothing
        // and report no error.
        std::filesystem::create_directories(scratch.path() / "res");
        writeTable("english.plist", {{"lblYes", "Yes"}, {"lblNo", "No"}, {"lblEasy", "Easy"}});
        writeTable("spanish.plist", {{"lblYes", "Sí"}, {"lblNo", "No"}, {"lblEasy", "Fácil"}});
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Root and search paths are read before they are replaced, because TearDown has to hand
        // the shared FileUtils back as it was.
        savedRoot = files->resourceRoot();
        savedPaths = files->getSearchPaths();
        files->setResourceRoot(scratch.path());
        files->setSearchPaths({"res"});
        // The table lives for the whole process: change the language twice so that it is loaded
        // from this test's files whatever an earlier test left (Spanish, freshly read).
        engine::setDeviceLanguageOverride("en");
        // The returned pointer is not needed: the call itself notices the new language and reads
        // the table. Without it "en" would go unseen, and after a test that ended in Spanish the
        // "es" below would count as no change.
        LocManager::GetInstance();
        engine::setDeviceLanguageOverride("es");
        LocManager::GetInstance();
    }
    void TearDown() override {
        engine::setDeviceLanguageOverride("");
        engine::FileUtils::getInstance()->setResourceRoot(savedRoot);
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        CoreTest::TearDown();
    }

    // Replaces the whole file, so a test can change a table on disk while the old one is still
    // loaded. Keys and values are written unescaped and must not contain '<' or '&'. The stream
    // closes on return, which makes the file complete for the next load.
    void writeTable(const std::string& name, const std::map<std::string, std::string>& entries) {
        std::ofstream out(scratch.path() / "res" / name, std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : entries) {
            out << "  <key>" << key << "</key>\n  <string>" << value << "</string>\n";
        }
        out << "</dict>\n</plist>\n";
    }

    // Asks for the instance again on each call, so a language set just before is already in effect
    // for this text.
    static std::string text(const std::string& identifier) {
        return LocManager::GetInstance()->GetString(identifier);
    }

    std::filesystem::path savedRoot;
    std::vector<std::string> savedPaths;
};

TEST_F(Localization, FrenchDevicesGetTheEnglishTable) {
    // There is no French table. SetUp left the Spanish one loaded, so "Yes" also proves that
    // English was read in its place.
    engine::setDeviceLanguageOverride("fr");
    EXPECT_EQ(text("lblYes"), "Yes");
    EXPECT_EQ(text("lblEasy"), "Easy");
}

TEST_F(Localization, SpanishDevicesGetTheSpanishTable) {
    // A full locale name has to select the same table as the plain "es" of SetUp.
    engine::setDeviceLanguageOverride("es_ES.UTF-8");
    EXPECT_EQ(text("lblYes"), "Sí");
    EXPECT_EQ(text("lblEasy"), "Fácil");
}

TEST_F(Localization, AnUnchangedLanguageDoesNotReadTheTableAgain) {
    engine::setDeviceLanguageOverride("en");
    EXPECT_EQ(text("lblYes"), "Yes");
    // The file now differs from the loaded table, so the old text in the next check proves that
    // nothing was read again.
    writeTable("english.plist", {{"lblYes", "Yes, changed"}});
    EXPECT_EQ(text("lblYes"), "Yes");
    // True for the file that belongs to the current language, false for the other one.
    EXPECT_TRUE(LocManager::GetInstance()->isLangUpdated("english.plist"));
    EXPECT_FALSE(LocManager::GetInstance()->isLangUpdated("spanish.plist"));
}

TEST_F(Localization, AChangeOfLanguageReloadsOnceWithTheNextText) {
    EXPECT_EQ(text("lblYes"), "Sí");
    // lblEasy is left out on purpose: if the reload merged into the old table instead of replacing
    // it, "Fácil" would still be found.
    writeTable("english.plist", {{"lblYes", "Yes"}, {"lblNo", "No"}});
    engine::setDeviceLanguageOverride("en");
    EXPECT_EQ(text("lblYes"), "Yes");
    EXPECT_EQ(text("lblEasy"), "") << "the Spanish entries are gone";
    writeTable("english.plist", {{"lblYes", "Yes again"}});
    EXPECT_EQ(text("lblYes"), "Yes") << "read a second time without a change of language";
}

TEST_F(Localization, AnUnknownIdentifierGivesAnEmptyText) {
    EXPECT_EQ(text("lblNoSuchText"), "");
    // Asking a second time must give the same result, and the lookup after it shows that the
    // misses did no harm to the table.
    EXPECT_EQ(text("lblNoSuchText"), "");
    EXPECT_EQ(text("lblYes"), "Sí");
}

TEST_F(Localization, AnIdentifierAlreadyInTheTableKeepsItsFirstText) {
    writeTable("extra.plist", {{"lblYes", "Otra"}, {"lblBack", "Atrás"}});
    // Loading one more file by hand adds to the table without clearing it. The new key lblBack
    // comes in, while lblYes stays "Sí" and does not become "Otra".
    LocManager::GetInstance()->initLocMap("extra.plist");
    EXPECT_EQ(text("lblYes"), "Sí");
    EXPECT_EQ(text("lblBack"), "Atrás");
}

TEST_F(Localization, AMissingTableFileLeavesTheTableEmptyAndTheGameRunning) {
    std::filesystem::remove(scratch.path() / "res" / "english.plist");
    engine::setDeviceLanguageOverride("en");
    // With the Spanish table kept as a fallback this would be "Sí"; the old entries go even when
    // the new file cannot be read.
    EXPECT_EQ(text("lblYes"), "");
}

// A screen with one parent of text widgets, filled through the mix-in.
class LabelScreen : public gui::LocalizationManager {
  public:
    // Public so that a test can replace the list; it has to do so before showLocalizedTexts.
    std::vector<std::string> widgets{"lblYes", "lblNo", "lblEasy"};

  protected:
    void initTxtParentNodeIds() override { txtParentNodeIds.emplace_back("lbl_parent"); }
    // Adds a copy of the list, the one that goes with the single parent above.
    void initTxtNodeIds() override { txtNodeIds.push_back(widgets); }
};

class LocalizedWidgets : public Localization {
  protected:
    // Builds root, "lbl_parent" and three labels below it. The labels start with the text "?" and
    // the font "Other.ttf", which neither the tables nor the two themes supply, so an untouched
    // widget can be told from a filled one.
    void SetUp() override {
        Localization::SetUp();
        root = engine::Node::create();
        scene->addChild(root);
        parent = engine::Node::create();
        parent->setName("lbl_parent");
        root->addChild(parent);
        for (const char* name : {"lblYes", "lblNo", "lblEasy"}) {
            engine::Text* label = engine::Text::create("?", "Other.ttf", 20.0f);
            label->setName(name);
            parent->addChild(label);
        }
    }
    // Goes through the stored parent pointer and not the parent's name, so it still works after a
    // test renames the parent. A missing or wrong widget throws, which GoogleTest reports as a
    // failure that carries the name.
    [[nodiscard]] const engine::Text& label(const std::string& name) const {
        engine::Node* child = parent != nullptr ? parent->getChildByName(name) : nullptr;
        const auto* text = dynamic_cast<const engine::Text*>(child);
        if (text == nullptr) throw std::runtime_error("no text widget " + name);
        return *text;
    }

    engine::Node* root = nullptr;
    engine::Node* parent = nullptr;
};

TEST_F(LocalizedWidgets, EveryListedWidgetGetsItsTextAndTheChalkFont) {
    engine::setDeviceLanguageOverride("en");
    LabelScreen screen;
    screen.showLocalizedTexts(root);
    for (const auto& [name, expected] : std::map<std::string, std::string>{
             {"lblYes", "Yes"}, {"lblNo", "No"}, {"lblEasy", "Easy"}}) {
        EXPECT_EQ(label(name).getString(), expected);
        // No theme was chosen in this test, so this is also the font of the starting theme.
        EXPECT_EQ(label(name).getFontName(), "CoveredByYourGrace.ttf") << name;
    }
}

TEST_F(LocalizedWidgets, TheNeonThemeGivesTheNeonFont) {
    GameStateManager::getInstance()->setCurrentThemeType(core::NEON);
    LabelScreen screen;
    screen.showLocalizedTexts(root);
    for (const char* name : {"lblYes", "lblNo", "lblEasy"}) {
        EXPECT_EQ(label(name).getFontName(), gui::GUIIDs::FONT_NEON);
        // Pins the constant to the real file name, which the comparison above alone would not do.
        EXPECT_EQ(label(name).getFontName(), "Neuron W03 Demibold.ttf");
    }
    EXPECT_EQ(label("lblEasy").getString(), "Fácil");
}

TEST_F(LocalizedWidgets, AnotherThemeValueKeepsTheWidgetsFont) {
    // 5 is neither chalk nor neon: the text is still filled in, and the font stays as the widget
    // had it.
    GameStateManager::getInstance()->setCurrentThemeType(static_cast<core::THEME_TYPE>(5));
    LabelScreen screen;
    screen.showLocalizedTexts(root);
    EXPECT_EQ(label("lblYes").getString(), "Sí");
    EXPECT_EQ(label("lblYes").getFontName(), "Other.ttf");
}

TEST_F(LocalizedWidgets, AMissingWidgetOrParentIsSkippedAndTheOthersAreFilled) {
    LabelScreen screen;
    // lblMissing stands between two real widgets, so a loop that gave up there would leave lblEasy
    // at "?". lblNo exists but is not listed and must stay untouched.
    screen.widgets = {"lblYes", "lblMissing", "lblEasy"};
    screen.showLocalizedTexts(root);
    EXPECT_EQ(label("lblYes").getString(), "Sí");
    EXPECT_EQ(label("lblEasy").getString(), "Fácil");
    EXPECT_EQ(label("lblNo").getString(), "?");

    // The screen looks its parent up by name and now finds none. lblNo is on this screen's list,
    // so "?" means that the whole group was skipped.
    parent->setName("renamed");
    LabelScreen other;
    other.showLocalizedTexts(root);  // logs, changes nothing
    EXPECT_EQ(label("lblNo").getString(), "?");
}

}  // namespace

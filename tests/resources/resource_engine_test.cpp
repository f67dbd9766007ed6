// The engine loads every shipped sheet, layout, picture, font and sound without a warning or an
// error, on the SDL2 backend (offscreen video, dummy audio: real decoders, FreeType and the mixer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/sdl2_backend.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/widgets.h"
#include "resource_catalogue.h"
#include "resource_files.h"

namespace {

namespace cat = resource_catalogue;

// Warning and error lines logged while it lives.
class Complaints {
  public:
    // Swaps in a sink that captures `this`, so the object must stay at one address while
    // installed; that is why copying is deleted. The sink does not pass lines on to the one it
    // replaced, so a test shows what was caught by streaming lines() into its assertions.
    Complaints() {
        previous_ = engine::setLogSink(
            [this](engine::LogLevel level, const std::string& tag, const std::string& text) {
                if (level == engine::LogLevel::Warning || level == engine::LogLevel::Error) {
                    lines_ += tag + ": " + text + "\n";
                }
            });
    }
    // Puts the replaced sink back. Tests hold this object as a local, so it goes before the
    // fixture is torn down, and lines logged while the stage opens or closes are not counted.
    ~Complaints() { engine::setLogSink(previous_); }
    Complaints(const Complaints&) = delete;
    Complaints& operator=(const Complaints&) = delete;
    [[nodiscard]] const std::string& lines() const { return lines_; }

  private:
    std::string lines_;
    engine::LogSink previous_;
};

class QuietApp : public engine::Application {
  public:
    bool onLaunched() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// A director on an offscreen SDL2 window with the game's search folders.
class EngineStage : public ::testing::Test {
  protected:
    // The order matters: SDL reads the two driver variables when its subsystems start, so they are
    // set before the backend exists, and the resource root and search folders are in place before
    // the director is built.
    EngineStage() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // FileUtils is one shared object that outlives the fixture, so its settings are remembered
        // here and restored in the destructor; otherwise they would carry over into the next test.
        previousRoot_ = files->resourceRoot();
        previousPaths_ = files->getSearchPaths();
        files->setResourceRoot(TRELLINE_RESOURCE_DIR);
        files->setSearchPaths(resource_files::kSearchFolders);
        auto backend = std::make_unique<engine::Sdl2Backend>();
        // The plain pointer has to be taken before the move, which leaves `backend` empty.
        backend_ = backend.get();
        director_ = std::make_unique<engine::Director>(std::move(backend));
        director_->setApplication(&app_);
        // Kept in a member because a googletest ASSERT cannot be used in a constructor; a test
        // body can assert on it later.
        opened_ = director_->createView({"Trelline resources", 480, 800, 1.0f});
        director_->setDesignResolution(480.0f, 800.0f);
    }
    // The director goes first, while the file settings it worked with still hold and `app_`, whose
    // address it was given, is still alive.
    ~EngineStage() override {
        director_.reset();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(previousRoot_);
        files->setSearchPaths(previousPaths_);
    }

    QuietApp app_;
    // Not owned: the backend was handed to the director, so this must not be used once `director_`
    // is reset.
    engine::Sdl2Backend* backend_ = nullptr;
    std::unique_ptr<engine::Director> director_;
    bool opened_ = false;
    std::filesystem::path previousRoot_;
    std::vector<std::string> previousPaths_;
};

// ---- sprite sheets --------------------------------------------------------------------------

struct SheetCase {
    // Full file name with the theme prefix, such as "chalk_GamePlay.plist".
    std::string file;
    // May be empty, as for the main menu's sheets; then the test checks just that the sheet loads
    // quietly.
    std::vector<std::string> frames;
    friend void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.file; }
};

// Pairs each theme with each sheet: 2 themes and 5 sheets give 10 cases.
std::vector<SheetCase> sheetCases() {
    std::vector<SheetCase> cases;
    for (const std::string& theme : cat::kThemes) {
        for (const cat::Sheet& sheet : cat::kSheets)
            cases.push_back({theme + sheet.name, sheet.frames});
    }
    return cases;
}

// Googletest accepts only letters, digits and underscores in a parameter's name, so other
// characters become '_': "Neuron W03 Demibold.ttf" turns into "Neuron_W03_Demibold_ttf". Names
// within one suite must still differ after this.
std::string caseName(const std::string& text) {
    std::string name;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, for which its
    // behaviour is undefined.
    for (char c : text) name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return name;
}

// EngineStage already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class EngineSheet : public EngineStage, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(EngineSheet, LoadsWithEveryNamedFrame) {
    ASSERT_TRUE(opened_);
    Complaints complaints;
    engine::SpriteFrameCache& cache = director_->getSpriteFrameCache();
    ASSERT_TRUE(cache.addSheet(GetParam().file)) << complaints.lines();
    for (const std::string& frame : GetParam().frames) {
        engine::SpriteFrame* found = cache.getFrame(frame);
        // Has to be an ASSERT, since the next line dereferences the frame.
        ASSERT_NE(found, nullptr) << GetParam().file << " gives no " << frame;
        EXPECT_GT(found->size().width, 0.0f);
    }
    // Comparing with an empty string, rather than testing empty(), makes a failure print the
    // logged lines themselves.
    EXPECT_EQ(complaints.lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineSheet, ::testing::ValuesIn(sheetCases()),
                         [](const auto& tested) { return caseName(tested.param.file); });

class EngineMainMenu : public EngineStage, public ::testing::WithParamInterface<std::string> {};

// The parameter is a theme prefix. All three sheets go into the same cache before any frame is
// looked up, so it does not matter which of them holds a frame.
TEST_P(EngineMainMenu, ItsThreeSheetsGiveEveryMenuFrame) {
    Complaints complaints;
    engine::SpriteFrameCache& cache = director_->getSpriteFrameCache();
    for (const std::string& sheet : cat::kMainMenuSheets) {
        ASSERT_TRUE(cache.addSheet(GetParam() + sheet)) << complaints.lines();
    }
    for (const std::string& frame : cat::kMainMenuFrames) {
        EXPECT_NE(cache.getFrame(frame), nullptr) << GetParam() << " main menu lacks " << frame;
        // The sprite is made from the frame name alone, without being handed the cache, which is
        // how this lookup differs from the one above.
        EXPECT_NE(engine::Sprite::createWithFrameName(frame), nullptr);
    }
    EXPECT_EQ(complaints.lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineMainMenu, ::testing::ValuesIn(cat::kThemes),
                         [](const auto& tested) { return caseName(tested.param); });

// ---- pictures -------------------------------------------------------------------------------

class EnginePicture : public EngineStage, public ::testing::WithParamInterface<std::string> {};

TEST_P(EnginePicture, LoadsAsATexture) {
    Complaints complaints;
    engine::Texture* texture = director_->getTextureCache().addImage(GetParam());
    ASSERT_NE(texture, nullptr) << complaints.lines();
    EXPECT_GT(texture->pixelWidth(), 0);
    EXPECT_EQ(complaints.lines(), "");
}

// Starts from a copy of the unthemed names and adds the themed ones under both prefixes: 4 + 2 x 4
// = 12 pictures.
std::vector<std::string> pictureCases() {
    std::vector<std::string> names = cat::kPictures;
    for (const std::string& theme : cat::kThemes) {
        for (const std::string& picture : cat::kThemedPictures) names.push_back(theme + picture);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Resources, EnginePicture, ::testing::ValuesIn(pictureCases()),
                         [](const auto& tested) { return caseName(tested.param); });

// ---- layouts --------------------------------------------------------------------------------

// Stands in for a screen class: records which click handlers the loader asks it for.
class ProbeRoot : public engine::Node, public engine::CallbackLookup {
  public:
    // Two-step creation: a failed init() gives up the reference that `new` made, while a good node
    // goes to the autorelease pool. A caller who wants to keep it must take a reference of its
    // own, as the layout test does with RefPtr.
    static ProbeRoot* create() {
        auto* root = new ProbeRoot();
        if (!root->init()) {
            root->release();
            return nullptr;
        }
        root->autorelease();
        return root;
    }
    engine::TouchCallback onLocateTouchCallback(const std::string&) override { return {}; }
    // The name is recorded before it is judged, so an unexpected one also shows up in
    // `askedClicks`. A name other than "onClick" gets an empty callback.
    engine::ClickCallback onLocateClickCallback(const std::string& name) override {
        askedClicks.push_back(name);
        if (name != "onClick") return {};
        return [](engine::Ref*) {};
    }
    engine::EventCallback onLocateEventCallback(const std::string&) override { return {}; }
    std::vector<std::string> askedClicks;

  private:
    ProbeRoot() = default;
};

class ProbeReader : public engine::NodeReader {
  public:
    // The reader makes the root itself, so it must also apply the record's properties to it;
    // creating the node does not do that.
    engine::Node* createNodeWithRecord(const engine::LayoutRecord& record) override {
        ProbeRoot* root = ProbeRoot::create();
        setPropsWithRecord(root, record);
        return root;
    }
};

class EngineLayout : public EngineStage, public ::testing::WithParamInterface<cat::Layout> {};

TEST_P(EngineLayout, BuildsTheScreenClassWithEveryNode) {
    Complaints complaints;
    // Static because the loader is a shared object that keeps the registered function after this
    // test ends; a local reader would leave it returning a dangling pointer. It also lets the
    // lambda do without a capture.
    static ProbeReader reader;
    engine::LayoutLoader* loader = engine::LayoutLoader::getInstance();
    // For the layout "GameScene" this registers "GameSceneReader". It must happen before
    // loadLayout, which needs the reader to build the root.
    loader->registerReader(GetParam().customClass + "Reader", [] { return &reader; });
    engine::RefPtr<engine::Node> built(loader->loadLayout(GetParam().base));
    ASSERT_NE(built.get(), nullptr) << complaints.lines();
    // The cast succeeds only for a node ProbeReader made, so it shows that the layout names the
    // expected class and that its reader was used.
    auto* root = dynamic_cast<ProbeRoot*>(built.get());
    ASSERT_NE(root, nullptr) << "the root was not made by " << GetParam().customClass << "Reader";

    std::size_t buttons = 0;
    for (const cat::LayoutNode& wanted : GetParam().nodes) {
        // An empty parent means the root itself; otherwise the parent is looked up among the
        // root's children first, as with "lbl_parent".
        engine::Node* parent = wanted.parent.empty() ? root : root->getChildByName(wanted.parent);
        ASSERT_NE(parent, nullptr) << wanted.parent;
        engine::Node* node = parent->getChildByName(wanted.name);
        ASSERT_NE(node, nullptr) << GetParam().base << " lacks " << wanted.name;
        if (wanted.type == "Text") {
            EXPECT_NE(dynamic_cast<engine::Text*>(node), nullptr) << wanted.name;
        }
        if (wanted.type == "Button") {
            EXPECT_NE(dynamic_cast<engine::Button*>(node), nullptr) << wanted.name;
            ++buttons;
        }
    }
    // One "onClick" request is expected per listed button: two for the exit pop-ups, none for
    // GameScene and PauseMenu. A further request or another callback name therefore fails too.
    EXPECT_EQ(root->askedClicks, std::vector<std::string>(buttons, "onClick"));
    EXPECT_EQ(complaints.lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineLayout, ::testing::ValuesIn(cat::kLayouts),
                         [](const auto& tested) { return tested.param.base; });

// ---- fonts ----------------------------------------------------------------------------------

class EngineFont : public EngineStage, public ::testing::WithParamInterface<std::string> {};

// Measures the same accented text twice, through the backend with the resolved path and through a
// Text widget with the bare resource name, so both ways of reaching the font are covered.
TEST_P(EngineFont, MeasuresSpanishText) {
    Complaints complaints;
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam();
    const engine::Size size = backend_->measureText(path, 24.0f, "¿Difícil? ¡Sí, niño!");
    EXPECT_GT(size.width, 0.0f);
    EXPECT_GT(size.height, 0.0f);
    engine::Text* text = engine::Text::create("¿Difícil? ¡Sí, niño!", GetParam(), 24.0f);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->getContentSize().width, 0.0f);
    EXPECT_EQ(complaints.lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineFont, ::testing::ValuesIn(cat::kFonts),
                         [](const auto& tested) { return caseName(tested.param); });

// ---- sounds ---------------------------------------------------------------------------------

class EngineSound : public EngineStage, public ::testing::WithParamInterface<std::string> {};

TEST_P(EngineSound, PreloadsAndPlays) {
    Complaints complaints;
    engine::Audio& audio = backend_->audio();
    audio.preloadEffect(GetParam());
    // Zero is the result that means no sound was started; anything else is the playing effect's
    // id.
    EXPECT_NE(audio.playEffect(GetParam()), 0U) << complaints.lines();
    EXPECT_EQ(complaints.lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineSound, ::testing::ValuesIn(cat::kSounds),
                         [](const auto& tested) { return caseName(tested.param); });

// ---- text tables ----------------------------------------------------------------------------

class EngineTextTable : public EngineStage, public ::testing::WithParamInterface<std::string> {};

// Needs no Complaints, because the reader reports trouble through `error`. The check is that each
// id is present, not what its text says.
TEST_P(EngineTextTable, ReadsEveryTextId) {
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam();
    std::string error;
    const auto table = engine::plist::readStringDictionary(path, &error);
    ASSERT_TRUE(table) << error;
    // EXPECT rather than ASSERT, so one run lists all the ids a table lacks.
    for (const std::string& id : cat::kTextIds) EXPECT_TRUE(table->contains(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(Resources, EngineTextTable, ::testing::ValuesIn(cat::kTextTables),
                         [](const auto& tested) { return caseName(tested.param); });

}  // namespace

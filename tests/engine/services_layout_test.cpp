// Layout files: the tree they describe, the root made by its registered reader, click handlers
// found by exact name, and malformed files refused with one log line.
#include "engine/layout_loader.h"

#include <nlohmann/json.hpp>

#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "services_test_support.h"

namespace {

using engine::Vec2;
using nlohmann::json;
using services_test::CaseName;
using services_test::LogCapture;
using services_test::writeFile;
using services_test::writePng;

// A screen class as a game would write one: a node that hands out its handlers by name.
class PopUp : public engine::Node, public engine::CallbackLookup {
  public:
    // Built in two steps: the constructor is private and init() may fail. A PopUp that fails
    // init() is given up with release() and one that passes goes through autorelease(), so just
    // one of the two runs on each path.
    static PopUp* create() {
        auto* popUp = new PopUp();
        if (!popUp->init()) {
            popUp->release();
            return nullptr;
        }
        popUp->autorelease();
        return popUp;
    }

    // Each lookup is recorded before the name is tested, so refused names show up in asked as
    // well. An unknown name yields an empty callback. The handler captures this, so it must not be
    // called once the PopUp is gone.
    engine::TouchCallback onLocateTouchCallback(const std::string& name) override {
        asked.push_back("touch " + name);
        if (name != "onTouch") return {};
        return [this](engine::Ref*, engine::TouchPhase phase) { touchPhases.push_back(phase); };
    }
    engine::ClickCallback onLocateClickCallback(const std::string& name) override {
        asked.push_back("click " + name);
        if (name != "onClick") return {};
        return [this](engine::Ref* sender) {
            // The cast is unchecked and relies on the sender being a Node. In these tests it is
            // the tapped button, whose name tells which one was hit.
            clicked.push_back(static_cast<engine::Node*>(sender)->getName());
        };
    }
    // The returned lambda does nothing but is not empty, so a known event name still differs from
    // a refused one. The tests look only at the entry left in asked.
    engine::EventCallback onLocateEventCallback(const std::string& name) override {
        asked.push_back("event " + name);
        if (name != "onEvent") return {};
        return [](engine::Ref*, int) {};
    }

    // Lookups in the order they were made, each with its kind in front, such as "click onClick".
    // The prefix separates a click lookup for "onTouch" from a touch lookup for the same name.
    std::vector<std::string> asked;
    // Names of the senders, one entry per click, so a repeated click would add a second entry.
    std::vector<std::string> clicked;
    std::vector<engine::TouchPhase> touchPhases;

  private:
    PopUp() = default;
};

class PopUpReader : public engine::NodeReader {
  public:
    // A function-local static gives one reader for the whole process. The registered factory can
    // hand out its address in test after test without anyone owning or deleting it.
    static PopUpReader* getInstance() {
        static PopUpReader reader;
        return &reader;
    }
    // The reader only chooses the class. Name, size and the other common properties are copied
    // from the record by setPropsWithRecord(), so a PopUp root still carries what the file says.
    engine::Node* createNodeWithRecord(const engine::LayoutRecord& record) override {
        PopUp* popUp = PopUp::create();
        setPropsWithRecord(popUp, record);
        return popUp;
    }
};

// Stands for a reader that is registered and found but produces no node, which is a different
// failure from a custom class with no reader at all.
class NothingReader : public engine::NodeReader {
  public:
    engine::Node* createNodeWithRecord(const engine::LayoutRecord&) override { return nullptr; }
};

// Wraps a root in a header the loader accepts. Cases built with it can therefore fail only because
// of what is in the root, while header faults are written out as raw text.
json layout(json root) {
    return {{"format", "trelline-layout"}, {"version", 1}, {"root", std::move(root)}};
}

// The braces follow nlohmann::json's rule: a list whose elements are all pairs starting with a
// string becomes an object, any other list an array. So {"size", {480, 800}} holds an array, while
// {{"type", "Node"}, ...} is an object. An added or dropped brace level can change the shape
// without a compile error.
json popUpLayout() {
    // Several entries exist to be told apart later. lblInfo leaves out font and size to show the
    // defaults, btn_no names the same handler as btn_yes but is disabled, and frame asks for a
    // size of 1 by 1 although its picture is 60 by 40.
    return layout({{"type", "Node"},
                   {"name", "GameExitPopUp"},
                   {"customClass", "PopUp"},
                   {"size", {480, 800}},
                   {"children",
                    {{{"type", "Node"}, {"name", "bkg_Tint"}, {"position", {240, 400}}},
                     {{"type", "Node"},
                      {"name", "lbl_parent"},
                      {"children",
                       {{{"type", "Text"},
                         {"name", "lblYes"},
                         {"text", "Sí"},
                         {"font", "CoveredByYourGrace.ttf"},
                         {"fontSize", 30},
                         {"textColor", {255, 255, 0, 200}},
                         {"position", {140, 300}}},
                        {{"type", "Text"},
                         {"name", "lblInfo"},
                         {"text", "¿Salir?"},
                         {"position", {240, 500}}}}}},
                     {{"type", "Button"},
                      {"name", "btn_yes"},
                      {"normal", "btn.png"},
                      {"pressed", "btn_down.png"},
                      {"title", "OK"},
                      {"titleSize", 20},
                      {"position", {140, 300}},
                      {"z", 2},
                      {"clickCallback", "onClick"}},
                     {{"type", "Button"},
                      {"name", "btn_no"},
                      {"normal", "btn.png"},
                      {"position", {340, 300}},
                      {"enabled", false},
                      {"pressZoom", false},
                      {"clickCallback", "onClick"}},
                     {{"type", "Sprite"},
                      {"name", "frame"},
                      {"image", "frame.png"},
                      {"position", {240, 400}},
                      {"z", -1},
                      {"opacity", 200},
                      {"scale", {2, 1}},
                      {"rotation", 90},
                      {"anchor", {0, 1}},
                      {"size", {1, 1}}},
                     {{"type", "ColorLayer"},
                      {"name", "shade"},
                      {"color", {10, 20, 30}},
                      {"opacity", 100},
                      {"size", {480, 200}},
                      {"visible", false}}}}});
}

class Layouts : public services_test::HeadlessTest {
  protected:
    // folder_ comes from the base class, so it is already built when resources_ takes its path.
    // The "res" directory itself is made first in the body because the copies and pictures below
    // are written into it.
    Layouts() : resources_(folder_.path(), {"res"}) {
        std::filesystem::create_directories(resource("res"));
        std::filesystem::copy_file(TRELLINE_TEST_FONT, resource("res/CoveredByYourGrace.ttf"));
        // Both button pictures are 100 by 50 and the frame picture is 60 by 40. Tests compare
        // these sizes with a node's content size to see that it came from the right picture.
        writePng(resource("res/btn.png"), 100, 50);
        writePng(resource("res/btn_down.png"), 100, 50);
        writePng(resource("res/frame.png"), 60, 40);
        // The loader is a process-wide singleton, so registrations outlast a test. Registering
        // here for each fixture puts the real reader back under this name, whatever an earlier
        // test left there.
        loader_.registerReader("PopUpReader", [] { return PopUpReader::getInstance(); });
    }

    // Shows `root` on a running scene and taps a point.
    void showAndTap(engine::Node* root, Vec2 point) {
        // One frame runs between starting the scene and the tap, and one more before the caller
        // looks at what was recorded. Callers pass the button's own position as the point, which
        // fits because their layouts neither move nor scale the root.
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(root);
        director_->runWithScene(scene);
        director_->stepFrames(1);
        backend_->tap(point);
        director_->stepFrames(1);
    }

    services_test::ScopedResources resources_;
    // A reference to the shared loader, not a loader of its own. It is bound before the
    // constructor body runs, which already uses it.
    engine::LayoutLoader& loader_ = *engine::LayoutLoader::getInstance();
};

// Loads by bare name from a file on disk, so it also covers adding ".layout.json" and searching
// the resource folder. The other successful loads in these tests go through a string.
TEST_F(Layouts, TreeHasTheNamesPositionsAndTextsOfTheFile) {
    writeFile(resource("res/GameExitPopUp.layout.json"), popUpLayout().dump(2));
    engine::Node* root = loader_.loadLayout("GameExitPopUp");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "GameExitPopUp");
    EXPECT_EQ(root->getContentSize(), (engine::Size{480, 800}));
    std::vector<std::string> names;
    for (const engine::Node* child : root->getChildren()) names.push_back(child->getName());
    // The order is that of the file, not of z: frame has z -1 and is still fifth, after btn_yes
    // with z 2. No frame has been stepped yet at this point.
    EXPECT_EQ(names, (std::vector<std::string>{"bkg_Tint", "lbl_parent", "btn_yes", "btn_no",
                                               "frame", "shade"}));
    EXPECT_EQ(root->getChildByName("bkg_Tint")->getPosition(), (Vec2{240, 400}));

    auto* yes =
        dynamic_cast<engine::Text*>(root->getChildByName("lbl_parent")->getChildByName("lblYes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->getString(), "Sí");
    EXPECT_EQ(yes->getFontName(), "CoveredByYourGrace.ttf");
    EXPECT_EQ(yes->getFontSize(), 30);
    EXPECT_EQ(yes->getTextColor(), (engine::Color4{255, 255, 0, 200}));
    EXPECT_EQ(yes->getPosition(), (Vec2{140, 300}));
    // The file gives no anchor for this label, so this is the default for a Text. The ColorLayer
    // further down has a different default, its corner at (0, 0).
    EXPECT_EQ(yes->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    auto* info =
        dynamic_cast<engine::Text*>(root->getChildByName("lbl_parent")->getChildByName("lblInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getString(), "¿Salir?");
    // lblInfo has no fontSize in the file, so 24 is the loader's or the widget's default. Changing
    // that default breaks this line.
    EXPECT_EQ(info->getFontSize(), 24);

    auto* button = dynamic_cast<engine::Button*>(root->getChildByName("btn_yes"));
    ASSERT_NE(button, nullptr);
    // The button has no size in the file. The 100 by 50 comes from btn.png.
    EXPECT_EQ(button->getContentSize(), (engine::Size{100, 50}));
    EXPECT_EQ(button->getLocalZOrder(), 2);
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_EQ(button->getTitleRenderer()->getFontSize(), 20);
    EXPECT_TRUE(button->isEnabled());
    auto* no = dynamic_cast<engine::Button*>(root->getChildByName("btn_no"));
    ASSERT_NE(no, nullptr);
    EXPECT_FALSE(no->isEnabled());
    // The "pressZoom" key of the file appears on the button as the pressed action, so false there
    // must turn it off.
    EXPECT_FALSE(no->isPressedActionEnabled());

    auto* frame = dynamic_cast<engine::Sprite*>(root->getChildByName("frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getContentSize(), (engine::Size{60, 40}));  // a picture keeps its own size
    EXPECT_EQ(frame->getLocalZOrder(), -1);
    EXPECT_EQ(frame->getOpacity(), 200);
    EXPECT_EQ(frame->getScaleX(), 2);
    EXPECT_EQ(frame->getScaleY(), 1);
    EXPECT_EQ(frame->getRotation(), 90);
    EXPECT_EQ(frame->getAnchorPoint(), (Vec2{0, 1}));

    auto* shade = dynamic_cast<engine::ColorLayer*>(root->getChildByName("shade"));
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getColor(), (engine::Color3{10, 20, 30}));
    EXPECT_EQ(shade->getOpacity(), 100);
    EXPECT_EQ(shade->getContentSize(), (engine::Size{480, 200}));
    EXPECT_FALSE(shade->isVisible());
    EXPECT_EQ(shade->getAnchorPoint(), (Vec2{0, 0}));
}

// The class name in the file is joined with "Reader" to find the registered reader: "PopUp" leads
// to "PopUpReader".
TEST_F(Layouts, RootIsTheClassItsReaderMade) {
    engine::Node* root =
        loader_.loadLayoutFromString(popUpLayout().dump(), "GameExitPopUp.layout.json");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<PopUp*>(root), nullptr);
    json plain = popUpLayout();
    // Only the class is removed. The buttons still name "onClick", but the root no longer offers
    // any lookup, and the load must succeed all the same.
    plain["root"].erase("customClass");
    engine::Node* node = loader_.loadLayoutFromString(plain.dump(), "plain");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<PopUp*>(node), nullptr);
}

TEST_F(Layouts, ButtonsNamedOnClickReachTheRootsHandlerWithTheSender) {
    engine::Node* root = loader_.loadLayoutFromString(popUpLayout().dump(), "GameExitPopUp");
    ASSERT_NE(root, nullptr);
    auto* popUp = dynamic_cast<PopUp*>(root);
    showAndTap(root, {140, 300});
    EXPECT_EQ(popUp->clicked, (std::vector<std::string>{"btn_yes"}));
    // btn_no names the same handler, so a click that got through would append "btn_no". An
    // unchanged list shows that the disabled state stopped it.
    backend_->tap({340, 300});  // btn_no is disabled
    director_->stepFrames(1);
    EXPECT_EQ(popUp->clicked, (std::vector<std::string>{"btn_yes"}));
}

// The label is separate from the callback because googletest accepts only plain test names, and a
// callback such as "onClick " with its trailing space would not do.
struct CallbackNameCase {
    const char* name;
    std::string callback;
    bool handled;
};

class ClickCallbackName : public Layouts, public ::testing::WithParamInterface<CallbackNameCase> {};

TEST_P(ClickCallbackName, IsMatchedExactly) {
    const json file = layout({{"type", "Node"},
                              {"customClass", "PopUp"},
                              {"children",
                               {{{"type", "Button"},
                                 {"name", "btn_yes"},
                                 {"normal", "btn.png"},
                                 {"position", {240, 400}},
                                 {"clickCallback", GetParam().callback}}}}});
    engine::Node* root = loader_.loadLayoutFromString(file.dump(), "case");
    ASSERT_NE(root, nullptr);
    auto* popUp = dynamic_cast<PopUp*>(root);
    // Checked before any tap, which shows that the lookup happens during loading. The name must
    // arrive unaltered, so "onClick " is asked for with its space, and a refused name does not
    // fail the load.
    EXPECT_EQ(popUp->asked, (std::vector<std::string>{"click " + GetParam().callback}));
    showAndTap(root, {240, 400});
    EXPECT_EQ(popUp->clicked.size(), GetParam().handled ? 1u : 0u);
}

// The near misses would pass under a comparison that ignores case, trims spaces or matches
// prefixes. "onTouch" is a real handler of the touch kind, so it shows that the kinds are not
// mixed.
INSTANTIATE_TEST_SUITE_P(Names, ClickCallbackName,
                         ::testing::Values(CallbackNameCase{"Exact", "onClick", true},
                                           CallbackNameCase{"LowerCase", "onclick", false},
                                           CallbackNameCase{"UpperFirst", "OnClick", false},
                                           CallbackNameCase{"TrailingSpace", "onClick ", false},
                                           CallbackNameCase{"Shorter", "onClic", false},
                                           CallbackNameCase{"Longer", "onClicked", false},
                                           CallbackNameCase{"TouchName", "onTouch", false}),
                         CaseName());

TEST_F(Layouts, TouchAndEventCallbacksAreAskedForByName) {
    const json file =
        layout({{"type", "Node"},
                {"customClass", "PopUp"},
                {"children",
                 {{{"type", "Button"},
                   {"name", "btn"},
                   {"normal", "btn.png"},
                   {"position", {240, 400}},
                   {"touchCallback", "onTouch"},
                   {"eventCallback", "onEvent"}},
                  {{"type", "Text"}, {"name", "lbl"}, {"eventCallback", "onEvent"}}}}});
    engine::Node* root = loader_.loadLayoutFromString(file.dump(), "case");
    ASSERT_NE(root, nullptr);
    auto* popUp = dynamic_cast<PopUp*>(root);
    // Siblings are handled in file order, and the button asks for touch before event. No click
    // entry appears because neither child has a "clickCallback".
    EXPECT_EQ(popUp->asked,
              (std::vector<std::string>{"touch onTouch", "event onEvent", "event onEvent"}));
    showAndTap(root, {240, 400});
    // One tap gives exactly two phases, with no Moved or other phase between them.
    EXPECT_EQ(popUp->touchPhases, (std::vector<engine::TouchPhase>{engine::TouchPhase::Began,
                                                                   engine::TouchPhase::Ended}));
}

TEST_F(Layouts, ButtonTexturesCanComeFromSheetFrames) {
    writePng(resource("res/sheet.png"), 20, 10);
    writeFile(
        resource("res/sheet.plist"),
        "<plist "
        "version=\"1.0\"><dict><key>texture</key><string>sheet.png</string><key>frames</key><dict>"
        "<key>Play.png</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
        "<key>width</key><integer>20</integer><key>height</key><integer>10</integer></dict>"
        "</dict></dict></plist>");
    // The sheet is added before the layout is loaded, since the layout refers to its frame by name
    // only. Play.png exists just as a frame, not as a picture file.
    ASSERT_TRUE(director_->getSpriteFrameCache().addSheet("sheet.plist"));
    // "textureSource" switches how the button reads "normal": here it is a frame name instead of a
    // file. A sprite has no such switch and uses the key "frame" in place of "image".
    const json file = layout(
        {{"type", "Node"},
         {"children",
          {{{"type", "Button"}, {"name", "b"}, {"textureSource", "frame"}, {"normal", "Play.png"}},
           {{"type", "Sprite"}, {"name", "s"}, {"frame", "Play.png"}}}}});
    engine::Node* root = loader_.loadLayoutFromString(file.dump(), "frames");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("b")->getContentSize(), (engine::Size{20, 10}));
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(root->getChildByName("s"))->getSpriteFrame()->name(),
              "Play.png");
}

// The text is a std::string because many cases build it with dump(), whose result is a temporary
// that a plain pointer would outlive.
struct MalformedCase {
    const char* name;
    std::string text;
    const char* logMentions;
};

class MalformedLayout : public Layouts, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedLayout, GivesNothingAndOneLogLine) {
    LogCapture log;
    EXPECT_EQ(loader_.loadLayoutFromString(GetParam().text, "Broken.layout.json"), nullptr);
    // Exactly one line means the fault is not reported again by the parents as the load unwinds.
    // The assertion also guards lines()[0] below, which needs at least one line.
    ASSERT_EQ(log.count(), 1u) << log.all();
    EXPECT_NE(log.lines()[0].message.find("Broken.layout.json"), std::string::npos) << log.all();
    EXPECT_NE(log.lines()[0].message.find(GetParam().logMentions), std::string::npos) << log.all();
}

// Puts the child two levels below the root, at root/children[0]/children[0], so the cases also
// show that a fault deep in the tree spoils the whole load. The parameter is any JSON value, which
// lets a case pass a bare string where an object belongs.
std::string withChild(json child) {
    return layout({{"type", "Node"},
                   {"children", {{{"type", "Node"}, {"children", {std::move(child)}}}}}})
        .dump();
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedLayout,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"format\": \"trelline-layout\", \"root\": {", "not valid JSON"},
        MalformedCase{"Empty", "", "not valid JSON"},
        MalformedCase{"TopLevelArray", "[1, 2]", "not a JSON object"},
        MalformedCase{"OtherFormat", R"({"format": "quillboard-scenes", "root": {"type": "Node"}})",
                      "format"},
        MalformedCase{"NoFormat", R"({"root": {"type": "Node"}})", "format"},
        MalformedCase{"NewerVersion",
                      R"({"format": "trelline-layout", "version": 2, "root": {"type": "Node"}})",
                      "version"},
        MalformedCase{"NoRoot", R"({"format": "trelline-layout", "version": 1})", "root"},
        MalformedCase{"RootWithoutType", layout({{"name", "x"}}).dump(), "no \"type\""},
        MalformedCase{"UnknownRootType", layout({{"type", "ListView"}}).dump(),
                      "unknown type \"ListView\""},
        MalformedCase{"UnknownChildType", withChild({{"type", "Slider"}}),
                      "root/children[0]/children[0]"},
        MalformedCase{"ChildNotAnObject", withChild("Button"), "must be an object"},
        MalformedCase{"ChildrenNotAnArray",
                      layout({{"type", "Node"}, {"children", {{"type", "Node"}}}}).dump(),
                      "\"children\" must be an array"},
        MalformedCase{"PositionNotAPair", withChild({{"type", "Node"}, {"position", {1, 2, 3}}}),
                      "\"position\""},
        MalformedCase{"PositionNotNumbers", withChild({{"type", "Node"}, {"position", {"a", "b"}}}),
                      "\"position\""},
        MalformedCase{"NameNotText", withChild({{"type", "Node"}, {"name", 5}}), "\"name\""},
        MalformedCase{"ColorOutOfRange", withChild({{"type", "Node"}, {"color", {0, 0, 300}}}),
                      "\"color\""},
        MalformedCase{"OpacityOutOfRange", withChild({{"type", "Node"}, {"opacity", -1}}),
                      "\"opacity\""},
        MalformedCase{"ZNotWhole", withChild({{"type", "Node"}, {"z", 1.5}}), "\"z\""},
        MalformedCase{"TextColorTooShort", withChild({{"type", "Text"}, {"textColor", {1, 2, 3}}}),
                      "\"textColor\""},
        MalformedCase{"FontSizeZero", withChild({{"type", "Text"}, {"fontSize", 0}}),
                      "\"fontSize\""},
        MalformedCase{"UnknownTextureSource",
                      withChild({{"type", "Button"}, {"textureSource", "url"}}),
                      "\"textureSource\""},
        MalformedCase{"CallbackNotText", withChild({{"type", "Button"}, {"clickCallback", true}}),
                      "\"clickCallback\""},
        MalformedCase{"UnregisteredCustomClass",
                      layout({{"type", "Node"}, {"customClass", "PauseMenu"}}).dump(),
                      "PauseMenuReader"}),
    CaseName());

TEST_F(Layouts, DeeplyNestedFileIsRefused) {
    json node = {{"type", "Node"}};
    // Each round wraps the tree so far in a new parent, so the first node ends up deepest: 200
    // rounds give 201 nodes in one chain. The right side is built from a copy of the old node
    // before the assignment replaces it.
    for (int i = 0; i < 200; ++i) node = {{"type", "Node"}, {"children", {node}}};
    LogCapture log;
    EXPECT_EQ(loader_.loadLayoutFromString(layout(node).dump(), "Deep"), nullptr);
    EXPECT_EQ(log.countContaining("nested"), 1u) << log.all();
}

TEST_F(Layouts, MissingFileGivesNothingAndALogLine) {
    LogCapture log;
    EXPECT_EQ(loader_.loadLayout("PauseMenu"), nullptr);
    ASSERT_EQ(log.count(), 1u) << log.all();
    // The caller passed only "PauseMenu", so the log must name the file that was looked for,
    // suffix included.
    EXPECT_NE(log.lines()[0].message.find("PauseMenu.layout.json"), std::string::npos) << log.all();
}

TEST_F(Layouts, MissingPicturesAreLoggedButTheTreeIsBuilt) {
    const json file =
        layout({{"type", "Node"},
                {"children", {{{"type", "Sprite"}, {"name", "s"}, {"image", "gone.png"}}}}});
    LogCapture log;
    engine::Node* root = loader_.loadLayoutFromString(file.dump(), "pictures");
    ASSERT_NE(root, nullptr);
    // Unlike a malformed property, a picture that cannot be found does not stop the load. The
    // sprite stays in the tree under its name, so code that looks it up still finds it.
    EXPECT_NE(root->getChildByName("s"), nullptr);
    EXPECT_EQ(log.countContaining("gone.png"), 1u) << log.all();
}

TEST_F(Layouts, ReaderThatMakesNoNodeFailsTheLoad) {
    // It must be static: the loader keeps the factory after this test ends, and a lambda without
    // captures can only refer to a variable of static lifetime.
    static NothingReader nothing;
    loader_.registerReader("NothingReader", [] { return &nothing; });
    LogCapture log;
    // The custom class sits on a nested node here, not on the root, so readers are used below the
    // root too and a null from one fails the whole load.
    EXPECT_EQ(loader_.loadLayoutFromString(
                  withChild({{"type", "Node"}, {"customClass", "Nothing"}}), "Nothing"),
              nullptr);
    ASSERT_EQ(log.count(), 1u) << log.all();
    EXPECT_NE(log.lines()[0].message.find("NothingReader"), std::string::npos) << log.all();
}

TEST_F(Layouts, RegisteringAReaderAgainReplacesIt) {
    static NothingReader nothing;
    // If this registration stayed in force, the load below would give nothing. The next one must
    // replace it, and it also leaves the real reader in the shared loader.
    loader_.registerReader("PopUpReader", [] { return &nothing; });
    loader_.registerReader("PopUpReader", [] { return PopUpReader::getInstance(); });
    EXPECT_TRUE(loader_.hasReader("PopUpReader"));
    // dynamic_cast turns null into null, so this one check covers both a failed load and a root of
    // the wrong class.
    EXPECT_NE(dynamic_cast<PopUp*>(loader_.loadLayoutFromString(popUpLayout().dump(), "again")),
              nullptr);
}

}  // namespace

// The scaffold of the layout-loaded screens: handler lookups by exact name, the button-name
// dispatch with its first-handler-wins map, and the readers that make a screen's own class for its
// layout's root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout_loader.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "gui/ButtonNameDispatch.h"
#include "gui/GameExitPopUp.h"
#include "gui/LayoutScreen.h"
#include "gui/MultiplayerExitPopUp.h"
#include "gui/PauseMenu.h"
#include "screens_test_support.h"

namespace {

using screentest::CaseName;

// A layout-loaded screen whose map lists "btn_a" twice (first and second handler) and "btn_b"
// once, recording which handler ran.
class ProbeScreen : public engine::Node, public gui::ButtonNameDispatch {
  public:
    static ProbeScreen* create() { return engine::create<ProbeScreen>(); }

    // The base class enters first, then the button map is built, so the screen answers button
    // names only once it is part of a running scene. Each further entry runs the mapping again.
    void onEnter() override {
        engine::Node::onEnter();
        initBtnCallbackMapping();
    }

    std::vector<std::string> calls;

  protected:
    ProbeScreen() = default;
    friend struct engine::Creator;

    // Names and handlers are paired by position, so this list and the one below must keep the same
    // order and length: index 0 is "btn_a" with "first a", index 1 "btn_b" with "b", index 2
    // "btn_a" again with "second a". Both functions append and leave earlier entries in place.
    void initBtnGUIIIDs() override { btnNames.insert(btnNames.end(), {"btn_a", "btn_b", "btn_a"}); }
    void initBtnCallbacks() override {
        btnCallbacks.emplace_back([this] { calls.emplace_back("first a"); });
        btnCallbacks.emplace_back([this] { calls.emplace_back("b"); });
        btnCallbacks.emplace_back([this] { calls.emplace_back("second a"); });
    }
};

// A JSON string literal for `text` (quotes and backslashes escaped, control bytes as \u00XX).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // A quote or backslash gets a backslash in front, so a"b becomes a\"b and cannot end the
        // literal early.
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast keeps bytes from 0x80 up out of this branch where char is signed; as
            // negative values they would count as below 0x20.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// An empty click, touch or event leaves that attribute out of the layout altogether, which differs
// from writing it as an empty string. The name is always written.
struct ButtonSpec {
    std::string name;
    std::string click;
    std::string touch;
    std::string event;
};

// A probe layout with one 100 x 60 button per spec, side by side from (60, 400).
std::string probeLayout(const std::vector<ButtonSpec>& buttons) {
    std::string children;
    // Positions run 60, 180, 300 and so on; the step of 120 leaves 20 units between buttons 100
    // wide, so a tap on one does not land on its neighbour.
    float x = 60.0f;
    for (const ButtonSpec& button : buttons) {
        if (!children.empty()) children += ",";
        children += R"({"type": "Button", "name": )" + quoted(button.name) +
                    R"(, "size": [100, 60], "position": [)" + std::to_string(x) + ", 400]";
        if (!button.click.empty()) children += R"(, "clickCallback": )" + quoted(button.click);
        if (!button.touch.empty()) children += R"(, "touchCallback": )" + quoted(button.touch);
        if (!button.event.empty()) children += R"(, "eventCallback": )" + quoted(button.event);
        children += "}";
        x += 120.0f;
    }
    return R"({"format": "trelline-layout", "version": 1, "root": {"type": "Node",
        "name": "ProbeScreen", "customClass": "ProbeScreen", "size": [480, 800],
        "children": [)" +
           children + "]}}";
}

class ScaffoldTest : public screentest::ScreenTest {
  protected:
    // Loads the probe layout as the running scene's only child.
    ProbeScreen* show(const std::vector<ButtonSpec>& buttons) {
        engine::LayoutLoader* loader = engine::LayoutLoader::getInstance();
        // The reader has to be registered before the load, because the layout's root names
        // ProbeScreen as its custom class and the loader needs the reader to build it.
        loader->registerReader("ProbeScreenReader",
                               [] { return gui::LayoutScreenReader<ProbeScreen>::getInstance(); });
        engine::Node* root = loader->loadLayoutFromString(probeLayout(buttons), "probe");
        // The cast gives null both when the load returns nothing and when the root is of another
        // class. Callers therefore assert on the result before using the screen.
        auto* screen = dynamic_cast<ProbeScreen*>(root);
        if (screen == nullptr) return nullptr;
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(screen);
        director->runWithScene(scene);
        // One frame runs before the screen is handed back, so tests can tap straight away with the
        // scene on stage and the button map filled by onEnter.
        step(1);
        return screen;
    }
};

// --- click callback names ------------------------------------------------------------------------

struct ClickNameCase {
    std::string name;
    std::string callback;
    // Handlers expected from a single tap, in order; empty when the callback name must not be
    // recognised.
    std::vector<std::string> calls;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case name in place
    // of the raw bytes of the struct.
    friend void PrintTo(const ClickNameCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ScaffoldClickName : public ScaffoldTest,
                          public ::testing::WithParamInterface<ClickNameCase> {};

TEST_P(ScaffoldClickName, OnlyTheExactNameOnClickReachesTheDispatch) {
    ProbeScreen* screen = show({{"btn_b", GetParam().callback, "", ""}});
    ASSERT_NE(screen, nullptr);

    tapNode(screen->getChildByName("btn_b"));
    tapNode(screen->getChildByName("btn_b"));

    // The per-tap list is repeated once for each of the two taps: "Exact" expects {"b", "b"},
    // while a near miss expects an empty list. The second tap shows that a handler is not used up
    // by the first.
    std::vector<std::string> expected;
    for (int press = 0; press < 2; ++press) {
        expected.insert(expected.end(), GetParam().calls.begin(), GetParam().calls.end());
    }
    EXPECT_EQ(screen->calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScaffoldClickName,
    ::testing::Values(
        ClickNameCase{"Exact", "onClick", {"b"}}, ClickNameCase{"CapitalFirst", "OnClick", {}},
        ClickNameCase{"AllLower", "onclick", {}}, ClickNameCase{"AllUpper", "ONCLICK", {}},
        ClickNameCase{"OneShorter", "onClic", {}}, ClickNameCase{"OneLonger", "onClicks", {}},
        ClickNameCase{"TrailingSpace", "onClick ", {}},
        ClickNameCase{"LeadingSpace", " onClick", {}},
        ClickNameCase{"TrailingNul", std::string("onClick\0", 8), {}},
        ClickNameCase{"TouchName", "onTouch", {}}, ClickNameCase{"EventName", "onEvent", {}}),
    CaseName());

// --- the lookups themselves ----------------------------------------------------------------------

struct LookupCase {
    std::string name;
    std::string callback;
    bool touch;  // the touch lookup hands out a handler
    bool click;
    bool event;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class ScaffoldLookup : public ScaffoldTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ScaffoldLookup, EachLookupAnswersOnlyItsOwnExactName) {
    // No buttons are needed because the lookups are called on the screen directly, without going
    // through the loader or a tap.
    ProbeScreen* screen = show({});
    ASSERT_NE(screen, nullptr);
    const LookupCase& c = GetParam();

    // The conversion to bool only asks whether a handler was returned; none is run here.
    EXPECT_EQ(static_cast<bool>(screen->onLocateTouchCallback(c.callback)), c.touch);
    EXPECT_EQ(static_cast<bool>(screen->onLocateClickCallback(c.callback)), c.click);
    EXPECT_EQ(static_cast<bool>(screen->onLocateEventCallback(c.callback)), c.event);
}

// Each exact name is true in its own column alone, so a lookup that also accepted another kind's
// name would fail. The remaining rows cover wrong case, an extra letter and the empty name.
INSTANTIATE_TEST_SUITE_P(
    Names, ScaffoldLookup,
    ::testing::Values(LookupCase{"OnTouch", "onTouch", true, false, false},
                      LookupCase{"OnClick", "onClick", false, true, false},
                      LookupCase{"OnEvent", "onEvent", false, false, true},
                      LookupCase{"OnTouchLower", "ontouch", false, false, false},
                      LookupCase{"OnEventLonger", "onEvents", false, false, false},
                      LookupCase{"Empty", "", false, false, false}),
    CaseName());

TEST_F(ScaffoldTest, TouchAndEventHandlersAreAcceptedAndDoNothing) {
    ProbeScreen* screen = show({{"btn_b", "onClick", "onTouch", "onEvent"}});
    ASSERT_NE(screen, nullptr);
    for (engine::TouchPhase phase : {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                     engine::TouchPhase::Ended, engine::TouchPhase::Canceled}) {
        // The handler is fetched by name and called at once for each phase, which bypasses the
        // button's own input handling. Any effect on the button map would show up in calls.
        screen->onLocateTouchCallback("onTouch")(screen->getChildByName("btn_b"), phase);
    }
    screen->onLocateEventCallback("onEvent")(screen->getChildByName("btn_b"), 0);
    EXPECT_TRUE(screen->calls.empty());

    // A button carrying all three still clicks exactly once per tap.
    tapNode(screen->getChildByName("btn_b"));
    EXPECT_EQ(screen->calls, std::vector<std::string>{"b"});
}

// --- the button map ------------------------------------------------------------------------------

TEST_F(ScaffoldTest, ANameListedTwiceKeepsItsFirstHandler) {
    ProbeScreen* screen = show({{"btn_a", "onClick", "", ""}});
    ASSERT_NE(screen, nullptr);

    tapNode(screen->getChildByName("btn_a"));

    // "btn_a" stands at positions 0 and 2 of the name list; the later entry must neither replace
    // the first handler nor run after it.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"first a"});
}

TEST_F(ScaffoldTest, AClickOnAButtonWithoutAHandlerIsIgnored) {
    ProbeScreen* screen = show({{"btn_unmapped", "onClick", "", ""}, {"btn_b", "onClick", "", ""}});
    ASSERT_NE(screen, nullptr);

    tapNode(screen->getChildByName("btn_unmapped"));
    // Direct calls cover senders that a tap cannot produce: null, and a node that is not one of
    // the screen's buttons.
    screen->onClick(nullptr);
    screen->onClick(engine::Scene::create());
    EXPECT_TRUE(screen->calls.empty());

    // The screen goes on working.
    tapNode(screen->getChildByName("btn_b"));
    EXPECT_EQ(screen->calls, std::vector<std::string>{"b"});
}

TEST_F(ScaffoldTest, SettingUpTwiceListsNamesTwiceButMapsEachOnce) {
    ProbeScreen* screen = show({{"btn_a", "onClick", "", ""}});
    ASSERT_NE(screen, nullptr);
    // show() has already run the mapping through onEnter, so this is the second pass over the same
    // screen. One tap must still give a single "first a", not one call per pass.
    screen->initBtnCallbackMapping();

    tapNode(screen->getChildByName("btn_a"));

    EXPECT_EQ(screen->calls, std::vector<std::string>{"first a"});
}

// --- readers of the pop-ups and the pause menu -------------------------------------------------

struct ReaderCase {
    std::string name;
    std::string readerName;
    // Plain function pointers hide the screen's type, so one test body serves unrelated classes.
    // The lambdas in the table capture nothing and therefore convert to such pointers.
    engine::Scene* (*createScene)();
    bool (*rootIsScreen)(engine::Node* scene);
    engine::NodeReader* (*instance)();
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

template <class Screen>
bool rootIs(engine::Node* scene) {
    // Each instantiation has the same signature whatever the Screen, which lets its address be
    // stored in rootIsScreen.
    return gui::layoutRootOf<Screen>(scene) != nullptr;
}

class ScaffoldReader : public ScaffoldTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ScaffoldReader, CreateSceneRegistersTheReaderAndRootsTheScreenClass) {
    const ReaderCase& c = GetParam();
    engine::Scene* scene = c.createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(c.rootIsScreen(scene));
    // Compared by address: the loader must hold the very object getInstance() returns, not merely
    // a reader of the same type.
    EXPECT_EQ(engine::LayoutLoader::getInstance()->getReader(c.readerName), c.instance());
    // The single reader stays the same across loads.
    c.createScene();
    EXPECT_EQ(engine::LayoutLoader::getInstance()->getReader(c.readerName), c.instance());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaffoldReader,
    ::testing::Values(
        ReaderCase{
            "GameExitPopUp", "GameExitPopUpReader", &GameExitPopUp::createScene,
            &rootIs<GameExitPopUp>,
            [] { return static_cast<engine::NodeReader*>(GameExitPopUpReader::getInstance()); }},
        ReaderCase{"MultiplayerExitPopUp", "MultiplayerExitPopUpReader",
                   &MultiplayerExitPopUp::createScene, &rootIs<MultiplayerExitPopUp>,
                   [] {
                       // The cast to the base pointer gives the lambda the exact return type that
                       // the instance field requires.
                       return static_cast<engine::NodeReader*>(
                           MultiplayerExitPopUpReader::getInstance());
                   }},
        ReaderCase{
            "PauseMenu", "PauseMenuReader", &PauseMenu::createScene, &rootIs<PauseMenu>,
            [] { return static_cast<engine::NodeReader*>(PauseMenuReader::getInstance()); }}),
    CaseName());

}  // namespace

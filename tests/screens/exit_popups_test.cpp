// The two exit pop-ups on a stand-in owner screen: their answers as events, the touch trap, the
// theme treatment of their texts and frame, the texts in both languages, and an owner that takes
// the pop-up away inside the listener the answer reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "core/LocGUIID.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/file_utils.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/touch_trap.h"
#include "engine/widgets.h"
#include "gui/ExitPopUp.h"
#include "gui/GameExitPopUp.h"
#include "gui/MultiplayerExitPopUp.h"
#include "screens_test_support.h"

namespace {

using screentest::CaseName;

// Each parameterised case below carries one of these or is run for both. The value picks the
// concrete class to create, the id of the message label and the text of a failure trace; the
// helpers that read the pop-up's tree are the same for either kind.
enum class Kind { Game, Multiplayer };

std::string kindName(Kind kind) {
    return kind == Kind::Game ? "GameExitPopUp" : "MultiplayerExitPopUp";
}

// What comes back is a scene that wraps the pop-up. The pop-up proper is the layout root inside
// it, so tests keep this wrapper for adding and removing and go through rootOf for everything
// within.
engine::Scene* createPopUpScene(Kind kind) {
    return kind == Kind::Game ? GameExitPopUp::createScene() : MultiplayerExitPopUp::createScene();
}

// Both kinds' answers are listened for whichever pop-up is open, so a multiplayer pop-up that
// posted the single-game event would show up as a wrong or extra name in the log.
const std::vector<const char*> kAnswerEvents = {
    core::Events::EVENT_ACCEPT_EXIT_POPUP, core::Events::EVENT_DECLINE_EXIT_POPUP,
    core::Events::EVENT_ACCEPT_MP_EXIT_POPUP, core::Events::EVENT_DECLINE_MP_EXIT_POPUP};

// Every answer event posted while it lives, with the payload it carried.
class AnswerLog {
  public:
    // Logging begins at construction, so a test makes the log after opening the pop-up to leave
    // the opening out. The callbacks capture this object's address and are kept in listeners_ for
    // the destructor.
    explicit AnswerLog(engine::EventDispatcher& dispatcher) : dispatcher_(dispatcher) {
        for (const char* name : kAnswerEvents) {
            listeners_.push_back(
                dispatcher.addCustomListener(name, [this](engine::CustomEvent* event) {
                    // Name and payload are appended together, which keeps names[i] and payloads[i]
                    // describing the same post.
                    names.push_back(event->getEventName());
                    payloads.push_back(event->getUserData());
                }));
        }
    }
    // The callbacks write into this object's vectors, so they have to leave the dispatcher before
    // those vectors are destroyed; a later post would otherwise write through a dead pointer.
    ~AnswerLog() {
        for (engine::CustomListener* listener : listeners_) dispatcher_.removeListener(listener);
    }
    // A copy would hold the same listener pointers and remove them a second time, while the
    // callbacks went on filling the first object.
    AnswerLog(const AnswerLog&) = delete;
    AnswerLog& operator=(const AnswerLog&) = delete;

    std::vector<std::string> names;
    std::vector<void*> payloads;

  private:
    engine::EventDispatcher& dispatcher_;
    std::vector<engine::CustomListener*> listeners_;
};

// A node whose destruction is reported, to see a pop-up's subtree really go.
class DestructionWitness : public engine::Node {
  public:
    // The destructor writes through this pointer, so the flag must outlive the node.
    explicit DestructionWitness(bool* destroyed) : destroyed_(destroyed) {}
    ~DestructionWitness() override { *destroyed_ = true; }

  private:
    bool* destroyed_;
};

// What the answers must leave untouched.
struct StateSnapshot {
    bool sfx;
    int mode;
    int theme;
    int aiMode;
    int wins1;
    int wins2;
    int ties;
    bool restore;
    std::vector<int> savedCells;
    // The defaulted comparison takes in each member, so a field added to the struct joins the
    // check by itself once snapshotState fills it.
    bool operator==(const StateSnapshot&) const = default;
};

StateSnapshot snapshotState() {
    const GameStateManager* state = GameStateManager::getInstance();
    // Values meet fields by position alone. Several neighbours are plain ints, so a swapped pair
    // would still compile; keep this list in the order of the struct.
    return {state->isSFXEnabled(),    state->getCurrentGameMode(), state->getCurrentThemeType(),
            state->getAiMode(),       state->getPlayerOneWins(),   state->getPlayerTwoWins(),
            state->getNumberOfTies(), state->restoreSavedLevel,    state->getSavedLevel().cells};
}

// A stand-in for the game screen: a scene with a node beneath that takes every touch it is offered
// (as the board does), to which the pop-ups are added on top.
class ExitPopUpTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        owner = engine::Scene::create();
        beneath = engine::Node::create();
        owner->addChild(beneath);
        engine::TouchListener* listener = engine::TouchListener::create();
        // Swallowing and returning true make this node claim what reaches it. The counter
        // therefore tells whether a pop-up let a touch through: it stays at 0 while one is open.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBeneath;
            return true;
        };
        // The listener's rank follows the node's place in the scene graph instead of a fixed
        // number, so a pop-up added above the node is offered the touch first.
        director->getEventDispatcher().addListenerWithSceneGraphPriority(listener, beneath);
        director->runWithScene(owner);
        step(1);
    }

    // Adds the pop-up's scene object to the owner, as the game screen does, and lets the pool
    // drain so the owner's child list holds the only reference.
    engine::Node* open(Kind kind) {
        engine::Scene* popUp = createPopUpScene(kind);
        // The high order lifts the pop-up over the node beneath, which was added without an order
        // of its own. After the frame the returned pointer owns nothing: removing the pop-up from
        // the owner destroys it unless the test holds a RefPtr.
        owner->addChild(popUp, 1000);
        step(1);
        return popUp;
    }

    // Buttons, placeholder backgrounds, tint, frame and touch trap are direct children of this
    // root, not of the scene that the owner holds.
    static ExitPopUp* rootOf(engine::Node* popUpScene) {
        return gui::layoutRootOf<ExitPopUp>(popUpScene);
    }

    // The texts sit one level deeper than the buttons, under their own parent node. The result is
    // null if that parent is missing, if the name is unknown, or if the node found is not a text,
    // so one null check covers all three.
    static engine::Text* label(engine::Node* popUpScene, const std::string& name) {
        engine::Node* parent = rootOf(popUpScene)->getChildByName(gui::LocGUIID::LBL_PARENT);
        return parent != nullptr ? dynamic_cast<engine::Text*>(parent->getChildByName(name))
                                 : nullptr;
    }

    // Only the message label has an id of its own per kind; both pop-ups use the same ids for the
    // yes and no labels.
    static std::string messageId(Kind kind) {
        return kind == Kind::Game ? gui::LocGUIID::LBL_GAME_EXIT_MESSAGE
                                  : gui::LocGUIID::LBL_MP_EXIT_MESSAGE;
    }

    // The pop-up's sprite children at `z`.
    static std::vector<engine::Sprite*> spritesAt(engine::Node* popUpScene, int z) {
        std::vector<engine::Sprite*> sprites;
        for (engine::Node* child : rootOf(popUpScene)->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            // Grandchildren are not visited and other node types at the same order are passed
            // over, so the size of the result counts exactly the pictures lying directly in the
            // root at that depth: -100 for the tint, -90 for the frame.
            if (sprite != nullptr && child->getLocalZOrder() == z) sprites.push_back(sprite);
        }
        return sprites;
    }

    // Only the last part of the path is kept, so expectations name the picture without depending
    // on the folder it was found in: a path ending in /Tint.png gives Tint.png.
    static std::string pictureFileOf(const engine::Sprite* sprite) {
        const std::string path = sprite->getSpriteFrame()->texture()->path();
        return std::filesystem::path(path).filename().string();
    }

    engine::Scene* owner = nullptr;
    engine::Node* beneath = nullptr;
    // googletest builds a new fixture for each test, so this starts at 0 every time; nothing
    // resets it within a test.
    int touchesBeneath = 0;
};

// --- answers ---------------------------------------------------------------------------------

struct AnswerCase {
    std::string name;
    Kind kind;
    std::string button;
    std::string event;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

// The base fixture carries no parameter, so the parameter interface is mixed in here; the other
// parameterised fixtures in this group are built the same way.
class ExitPopUpAnswer : public ExitPopUpTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ExitPopUpAnswer, PostsItsEventOnceWithoutPayloadSoundOrStateChange) {
    const AnswerCase& c = GetParam();
    engine::Node* popUp = open(c.kind);
    // Log, snapshot and emptied sound list are all set up once the pop-up is open, so the checks
    // judge the tap alone.
    AnswerLog log(director->getEventDispatcher());
    const StateSnapshot before = snapshotState();
    clearAudio();

    tapNode(rootOf(popUp)->getChildByName(c.button));
    // Many more frames than the tap needs, so that a delayed second post, a late sound or a
    // removal by the pop-up itself would still be caught.
    step(30);

    // Comparing the whole list checks name, number and absence of others in one go: a repeated
    // post gives two entries, a missing one gives none.
    EXPECT_EQ(log.names, std::vector<std::string>{c.event});
    EXPECT_EQ(log.payloads, std::vector<void*>{nullptr});
    EXPECT_TRUE(playedEffects().empty());
    EXPECT_EQ(snapshotState(), before);
    // The pop-up leaves removing itself to its owner.
    EXPECT_EQ(popUp->getParent(), owner);
    EXPECT_EQ(touchesBeneath, 0);
}

TEST_P(ExitPopUpAnswer, IsSafeWhenTheOwnerRemovesThePopUpInsideItsListener) {
    const AnswerCase& c = GetParam();
    engine::Node* popUp = open(c.kind);
    bool popUpDestroyed = false;
    // The witness hangs below the root, so its flag turns true only when the subtree is really
    // destroyed, not when the pop-up is merely detached.
    rootOf(popUp)->addChild(engine::create<DestructionWitness>(&popUpDestroyed));
    // Fetched ahead of the tap because the listener sets popUp to null while the tap is being
    // handled.
    engine::Node* button = rootOf(popUp)->getChildByName(c.button);
    // As in open, a frame lets the pool drop its reference, leaving the parent as the witness's
    // only holder.
    step(1);

    int answers = 0;
    engine::CustomListener* listener =
        director->getEventDispatcher().addCustomListener(c.event, [&](engine::CustomEvent*) {
            ++answers;
            // This runs while the button's own handling of the touch is still under way, so the
            // pop-up is taken away beneath its caller. That is the situation under test: nothing
            // after the post may touch the pop-up's members.
            owner->removeChild(popUp, true);
            // The pointer would dangle from here on; null also lets the check below confirm that
            // the listener ran to its end.
            popUp = nullptr;
        });
    tapNode(button);
    step(5);

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(popUp, nullptr);
    EXPECT_TRUE(popUpDestroyed);
    // One child is left, the touch-taking node from SetUp.
    EXPECT_EQ(owner->getChildren().size(), 1u);
    // The callback refers to this function's locals, so it must be gone before they are.
    director->getEventDispatcher().removeListener(listener);
}

// Both layouts use the same two button names; only the events differ between the kinds.
INSTANTIATE_TEST_SUITE_P(Answers, ExitPopUpAnswer,
                         ::testing::Values(AnswerCase{"GameYes", Kind::Game, "btn_yes",
                                                      core::Events::EVENT_ACCEPT_EXIT_POPUP},
                                           AnswerCase{"GameNo", Kind::Game, "btn_no",
                                                      core::Events::EVENT_DECLINE_EXIT_POPUP},
                                           AnswerCase{"MultiplayerYes", Kind::Multiplayer,
                                                      "btn_yes",
                                                      core::Events::EVENT_ACCEPT_MP_EXIT_POPUP},
                                           AnswerCase{"MultiplayerNo", Kind::Multiplayer, "btn_no",
                                                      core::Events::EVENT_DECLINE_MP_EXIT_POPUP}),
                         CaseName());

// --- touches beside the buttons ----------------------------------------------------------------

struct MissCase {
    std::string name;
    // A point on the 480 by 800 stage, with y growing upwards.
    engine::Vec2 point;
    friend void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }
};

class ExitPopUpMiss : public ExitPopUpTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(ExitPopUpMiss, TapBesideTheButtonsPostsNothingAndReachesNothingBeneath) {
    // Both kinds run in one fixture, so each pop-up has to be gone before the next is opened;
    // otherwise the search for the trap could find the earlier one.
    for (Kind kind : {Kind::Game, Kind::Multiplayer}) {
        SCOPED_TRACE(kindName(kind));
        engine::Node* popUp = open(kind);
        AnswerLog log(director->getEventDispatcher());
        clearAudio();

        tap(GetParam().point);
        step(5);

        EXPECT_TRUE(log.names.empty());
        EXPECT_EQ(touchesBeneath, 0);
        EXPECT_TRUE(playedEffects().empty());
        const engine::TouchTrap* trap = find<engine::TouchTrap>();
        ASSERT_NE(trap, nullptr);
        // Exactly one, because every pop-up brings its own trap and has been tapped once. This
        // shows the touch was caught by the trap, not merely lost.
        EXPECT_EQ(trap->takenTouches(), 1);
        owner->removeChild(popUp, true);
        step(1);
    }
    // With the pop-up gone the same tap reaches the screen again.
    tap(GetParam().point);
    // The counter was still 0 after both rounds, so 1 is this tap alone. It also proves that the
    // point is one the node beneath does answer to.
    EXPECT_EQ(touchesBeneath, 1);
}

// The buttons' texts are centred at (145, 335) and (335, 335), so x = 240 is midway between them,
// while y = 375 and y = 295 lie 40 above and below. The corner points are 2 in from the edges.
INSTANTIATE_TEST_SUITE_P(Points, ExitPopUpMiss,
                         ::testing::Values(MissCase{"BetweenTheButtons", {240.0f, 335.0f}},
                                           MissCase{"JustAboveYes", {145.0f, 375.0f}},
                                           MissCase{"JustBelowNo", {335.0f, 295.0f}},
                                           MissCase{"OnTheMessage", {240.0f, 455.0f}},
                                           MissCase{"OnTheFrameCentre", {240.0f, 400.0f}},
                                           MissCase{"BottomLeftCorner", {2.0f, 2.0f}},
                                           MissCase{"TopRightCorner", {478.0f, 798.0f}}),
                         CaseName());

// --- tint, frame and trap ------------------------------------------------------------------------

struct FrameCase {
    std::string name;
    Kind kind;
    core::THEME_TYPE theme;
    std::string frameFile;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class ExitPopUpFrame : public ExitPopUpTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ExitPopUpFrame, TintAndThemedFrameLieBehindTheLayoutWithTheTrapBehindAll) {
    const FrameCase& c = GetParam();
    // The theme has to be set before opening, since the frame picture is chosen as the pop-up is
    // created.
    GameStateManager::getInstance()->setCurrentThemeType(c.theme);
    engine::Node* popUp = open(c.kind);
    ExitPopUp* root = rootOf(popUp);

    const std::vector<engine::Sprite*> tints = spritesAt(popUp, -100);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(pictureFileOf(tints[0]), "Tint.png");
    // Compared with the layout's own node instead of fixed numbers, so moving that node in the
    // layout does not break the test.
    EXPECT_EQ(tints[0]->getPosition(), root->getChildByName("bkg_Tint")->getPosition());

    const std::vector<engine::Sprite*> frames = spritesAt(popUp, -90);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pictureFileOf(frames[0]), c.frameFile);
    EXPECT_EQ(frames[0]->getPosition(), root->getChildByName("bkgPopUp")->getPosition());

    const std::vector<engine::Node*> order = root->sortedChildren();
    ASSERT_FALSE(order.empty());
    EXPECT_NE(dynamic_cast<engine::TouchTrap*>(order.front()), nullptr);
    // Children are sorted from back to front, so the trap must come first. Below -100 it lies
    // under the tint and is offered a touch only after the buttons have let it pass.
    EXPECT_LT(order.front()->getLocalZOrder(), -100);
    // Everything the layout brought lies in front of the frame.
    for (const char* name : {"btn_yes", "btn_no", "lbl_parent"}) {
        EXPECT_GT(root->getChildByName(name)->getLocalZOrder(), -90) << name;
    }
}

// The kind makes no difference to the picture: both pop-ups take the frame of the current theme.
INSTANTIATE_TEST_SUITE_P(
    Themes, ExitPopUpFrame,
    ::testing::Values(
        FrameCase{"GameChalk", Kind::Game, core::CHALK, "chalk_Exit_Frame.png"},
        FrameCase{"GameNeon", Kind::Game, core::NEON, "neon_Exit_Frame.png"},
        FrameCase{"MultiplayerChalk", Kind::Multiplayer, core::CHALK, "chalk_Exit_Frame.png"},
        FrameCase{"MultiplayerNeon", Kind::Multiplayer, core::NEON, "neon_Exit_Frame.png"}),
    CaseName());

TEST_F(ExitPopUpTest, FrameFollowsTheThemeCurrentWhenEachPopUpIsCreated) {
    // No theme is set beforehand, so this one relies on chalk being the theme a test starts with.
    // It stays open during the switch to show that an existing frame is not exchanged.
    engine::Node* chalk = open(Kind::Game);
    GameStateManager::getInstance()->setCurrentThemeType(core::NEON);
    engine::Node* neon = open(Kind::Game);
    step(1);

    EXPECT_EQ(pictureFileOf(spritesAt(chalk, -90).at(0)), "chalk_Exit_Frame.png");
    EXPECT_EQ(pictureFileOf(spritesAt(neon, -90).at(0)), "neon_Exit_Frame.png");
}

// --- theme treatment of the texts --------------------------------------------------------------

struct TextLook {
    engine::Color4 color;
    engine::Vec2 position;
};

struct ThemeCase {
    std::string name;
    Kind kind;
    core::THEME_TYPE theme;
    TextLook yes;
    TextLook no;
    engine::Vec2 message;
    std::string font;
    friend void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.name; }
};

class ExitPopUpTheme : public ExitPopUpTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ExitPopUpTheme, AnswerColoursAndTextPlaces) {
    const ThemeCase& c = GetParam();
    GameStateManager::getInstance()->setCurrentThemeType(c.theme);
    engine::Node* popUp = open(c.kind);

    engine::Text* yes = label(popUp, gui::LocGUIID::LBL_YES);
    engine::Text* no = label(popUp, gui::LocGUIID::LBL_NO);
    engine::Text* message = label(popUp, messageId(c.kind));
    // The labels are dereferenced below, so a missing one has to end the test here.
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(yes->getTextColor(), c.yes.color);
    EXPECT_EQ(no->getTextColor(), c.no.color);
    EXPECT_EQ(yes->getPosition(), c.yes.position);
    EXPECT_EQ(no->getPosition(), c.no.position);
    EXPECT_EQ(message->getPosition(), c.message);
    for (const engine::Text* text : {yes, no, message}) {
        EXPECT_EQ(text->getFontName(), c.font) << text->getName();
    }
}

// The layout places yes at (145, 335), no at (335, 335) and the message at (240, 455), in the chalk
// colours.
const TextLook kChalkYes{{244, 97, 97, 255}, {145.0f, 335.0f}};
const TextLook kChalkNo{{97, 244, 104, 255}, {335.0f, 335.0f}};
const engine::Vec2 kMessage{240.0f, 455.0f};

// Only the single-game pop-up restyles itself for neon: the answers turn pure red and green and
// move from y = 335 down to 325, and the message rises from 455 to 465. The multiplayer one keeps
// the chalk colours and places and changes just its font.
INSTANTIATE_TEST_SUITE_P(
    Themes, ExitPopUpTheme,
    ::testing::Values(ThemeCase{"GameChalk", Kind::Game, core::CHALK, kChalkYes, kChalkNo, kMessage,
                                "CoveredByYourGrace.ttf"},
                      ThemeCase{"GameNeon",
                                Kind::Game,
                                core::NEON,
                                TextLook{{255, 0, 0, 255}, {145.0f, 325.0f}},
                                TextLook{{0, 255, 0, 255}, {335.0f, 325.0f}},
                                {240.0f, 465.0f},
                                "Neuron W03 Demibold.ttf"},
                      ThemeCase{"MultiplayerChalk", Kind::Multiplayer, core::CHALK, kChalkYes,
                                kChalkNo, kMessage, "CoveredByYourGrace.ttf"},
                      ThemeCase{"MultiplayerNeon", Kind::Multiplayer, core::NEON, kChalkYes,
                                kChalkNo, kMessage, "Neuron W03 Demibold.ttf"}),
    CaseName());

// --- texts -------------------------------------------------------------------------------------

struct TextCase {
    std::string name;
    Kind kind;
    std::string language;
    std::string yes;
    std::string no;
    std::string message;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class ExitPopUpText : public ExitPopUpTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ExitPopUpText, ShowsTheTextsOfTheDeviceLanguage) {
    const TextCase& c = GetParam();
    // Set before opening, because a pop-up takes its texts when it is created.
    engine::setDeviceLanguageOverride(c.language);
    engine::Node* popUp = open(c.kind);

    EXPECT_EQ(label(popUp, gui::LocGUIID::LBL_YES)->getString(), c.yes);
    EXPECT_EQ(label(popUp, gui::LocGUIID::LBL_NO)->getString(), c.no);
    EXPECT_EQ(label(popUp, messageId(c.kind))->getString(), c.message);
}

// French stands for a language without texts of its own and must show the English ones. "No" reads
// the same in both languages, so the yes label and the message are what tell them apart.
INSTANTIATE_TEST_SUITE_P(Languages, ExitPopUpText,
                         ::testing::Values(TextCase{"GameEnglish", Kind::Game, "en", "Yes", "No",
                                                    "Do you want to quit?"},
                                           TextCase{"GameSpanish", Kind::Game, "es", "Sí", "No",
                                                    "¿Quieres salir del juego?"},
                                           TextCase{"GameFrench", Kind::Game, "fr", "Yes", "No",
                                                    "Do you want to quit?"},
                                           TextCase{"MultiplayerEnglish", Kind::Multiplayer, "en",
                                                    "Yes", "No", "Leave this online match?"},
                                           TextCase{"MultiplayerSpanish", Kind::Multiplayer, "es",
                                                    "Sí", "No", "¿Abandonar la partida online?"}),
                         CaseName());

TEST_F(ExitPopUpTest, ALanguageChangeShowsInThePopUpsOpenedAfterIt) {
    engine::setDeviceLanguageOverride("es");
    // Both pop-ups are open together at the end, so the check also shows that the later switch to
    // English leaves this one's texts alone.
    engine::Node* spanish = open(Kind::Game);
    engine::setDeviceLanguageOverride("en");
    engine::Node* english = open(Kind::Game);

    EXPECT_EQ(label(spanish, gui::LocGUIID::LBL_YES)->getString(), "Sí");
    EXPECT_EQ(label(english, gui::LocGUIID::LBL_YES)->getString(), "Yes");
}

// --- set-up runs once ---------------------------------------------------------------------------

TEST_F(ExitPopUpTest, ReaddingAPopUpBuildsAndShiftsNothingTwice) {
    // Neon with the single-game pop-up is the pairing that moves its labels, so a repeated set-up
    // would be visible: yes goes from 335 to 325 once and would stand at 315 after a second shift.
    GameStateManager::getInstance()->setCurrentThemeType(core::NEON);
    engine::Node* popUp = open(Kind::Game);
    // The owner's child list holds the only reference after open, so without this one the removal
    // below would destroy the pop-up.
    engine::RefPtr<engine::Node> keep(popUp);
    owner->removeChild(popUp, false);
    owner->addChild(popUp, 1000);
    step(1);

    EXPECT_EQ(spritesAt(popUp, -100).size(), 1u);
    EXPECT_EQ(spritesAt(popUp, -90).size(), 1u);
    int traps = 0;
    for (engine::Node* child : rootOf(popUp)->getChildren()) {
        // Counted by type, because the tests fix only an upper bound for the trap's order, not its
        // value.
        if (dynamic_cast<engine::TouchTrap*>(child) != nullptr) ++traps;
    }
    EXPECT_EQ(traps, 1);
    EXPECT_EQ(label(popUp, gui::LocGUIID::LBL_YES)->getPosition(), (engine::Vec2{145.0f, 325.0f}));
}

}  // namespace

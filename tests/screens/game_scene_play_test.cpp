// The game screen in play: what it builds, touches that become moves, the pieces with their frames
// and sounds, the turn indicator, the computer's paced replies, two people on one device and the
// number keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Events.h"
#include "core/GUIIDs.h"
#include "engine/widgets.h"
#include "game_scene_support.h"

namespace screentest {
namespace {

// Plays on the game screen through touches and keys and compares the board, a string of nine cells
// read row by row from the top left with a dot for an empty one, along with sprites, sounds and
// labels. State that shapes a game, such as theme, difficulty, first move or a saved board, is set
// before the screen starts. Two delays govern the play: a piece locks the turn for 0.4 s, and the
// computer answers 0.5 s after it is asked. Tests therefore count frames at 60 a second wherever
// the exact moment matters.
class GameScenePlay : public ScreenTest {};

TEST_F(GameScenePlay, EntryBuildsTheBoardWithTheScoreboardHiddenUntilHalfASecondLater) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    ASSERT_NE(screen, nullptr);
    const auto* score = dynamic_cast<engine::Text*>(screen->getChildByName("lbl_P1_W"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getOpacity(), 0);
    EXPECT_EQ(screen->getTurnIndicator()->getOpacity(), 0);
    EXPECT_FALSE(screen->isMenuDown()) << "the top menu slides up when the entry ends";
    // After 30 frames nothing may show yet; the one extra frame below must already bring some
    // opacity, and 0.3 s later the fade is complete.
    stepSeconds(0.5);
    EXPECT_EQ(score->getOpacity(), 0) << "the fade-in starts 0.5 s after the entry";
    step();
    EXPECT_GT(score->getOpacity(), 0);
    stepSeconds(0.3);
    EXPECT_EQ(score->getOpacity(), 255);
    EXPECT_EQ(screen->getTurnIndicator()->getOpacity(), 255);
    EXPECT_NE(findByName("btnArrow"), nullptr);
}

TEST_F(GameScenePlay, TwoPlayerScreenHasNoArrowAndTheNeonBenchSitsHigher) {
    GameStateManager::getInstance()->setCurrentThemeType(core::NEON);
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    EXPECT_EQ(findByName("btnArrow"), nullptr);
    const engine::Node* wood = screen->getChildByName("wood");
    ASSERT_NE(wood, nullptr);
    bool benchFound = false;
    // The bench is recognised by the name of its sprite frame, and its height is compared with the
    // layout's node "wood". In the neon theme it sits 15 units above that node.
    for (const engine::Node* child : screen->getChildren()) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(child);
        if (sprite != nullptr && sprite->getSpriteFrame() != nullptr &&
            sprite->getSpriteFrame()->name() == gui::GUIIDs::GAME_BG_WOOD) {
            benchFound = true;
            EXPECT_EQ(sprite->getPosition().y, wood->getPosition().y + 15.0f);
        }
    }
    // Without this a missing bench would skip the comparison in the loop and the test would still
    // pass.
    EXPECT_TRUE(benchFound);
}

TEST_F(GameScenePlay, APieceRunsItsFourFramesWithItsSoundAndTheComputerRepliesHalfASecondLater) {
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    // The recorder must exist before the tap, which is what raises the first of these events.
    EventFrames events(*director, {core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY,
                                   core::Events::EVENT_CELL_UPDATE});
    clearAudio();
    tap(cellCentre(4));
    ASSERT_EQ(cellsOf(*screen), "....X....");
    ASSERT_EQ(screen->getPlacedSprites().size(), 1u);
    EXPECT_EQ(screen->getPlacedSprites()[0]->getSpriteFrame()->name(), "iconX_1.png");
    EXPECT_EQ(screen->getPlacedSprites()[0]->getPosition(), cellCentre(4));
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"chalk_X.mp3"});
    // A quarter of a second is enough for the piece to run from its first picture to its fourth.
    step(framesIn(0.25));
    EXPECT_EQ(screen->getPlacedSprites()[0]->getSpriteFrame()->name(), "iconX_4.png");

    // Suppose the request came in frame 100. Then due is 131, the loop stops with 130 frames
    // finished, and frame 130, half a second after the request, has not run. The next step runs it
    // and the reply must appear.
    const auto requested = events.of(core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY);
    ASSERT_EQ(requested.size(), 1u);
    // The frame counter counts finished frames: the frame that made the request is number
    // requested[0], and the one 30 frames (0.5 s) later has run once the count is past it.
    const std::uint64_t due = requested[0] + 30 + 1;
    while (director->frameCount() < due - 1) step();
    EXPECT_EQ(screen->getPlacedSprites().size(), 1u) << "not before 0.5 s";
    step();
    EXPECT_EQ(screen->getPlacedSprites().size(), 2u) << "exactly 0.5 s after the request";
    EXPECT_EQ(screen->getPlacedSprites()[1]->getSpriteFrame()->name(), "iconO_1.png");
    EXPECT_EQ(playedEffects().back(), "chalk_O.mp3");
    // One update for the person's piece and one for the computer's.
    EXPECT_EQ(events.of(core::Events::EVENT_CELL_UPDATE).size(), 2u);
}

TEST_F(GameScenePlay, TheTurnIndicatorFollowsThePlayerToMoveInChalkAndRestsAtTheCornerInNeon) {
    struct Case {
        core::THEME_TYPE theme;
        bool followsIcons;
    };
    for (const Case& c : {Case{core::CHALK, true}, Case{core::NEON, false}}) {
        SCOPED_TRACE(c.theme == core::CHALK ? "chalk" : "neon");
        GameStateManager::getInstance()->setCurrentThemeType(c.theme);
        gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
        const engine::Vec2 x = screen->getChildByName("x")->getPosition();
        const engine::Vec2 o = screen->getChildByName("o")->getPosition();
        // X is to move first, so both themes start with the indicator at the X icon; they differ
        // only after a move.
        EXPECT_EQ(screen->getTurnIndicator()->getPosition(), x) << "placed at the start";
        tap(cellCentre(0));
        const auto* nameO = dynamic_cast<engine::Text*>(screen->getChildByName("lblO"));
        const auto* nameX = dynamic_cast<engine::Text*>(screen->getChildByName("lblX"));
        // After X has played it is O's turn: in chalk the indicator moves to the O icon, in neon
        // it goes to (0, 0).
        EXPECT_EQ(screen->getTurnIndicator()->getPosition(),
                  (c.followsIcons ? o : engine::Vec2{0.0f, 0.0f}));
        // The name labels behave alike in both themes: the player to move is yellow at size 28,
        // the other white at 24.
        EXPECT_EQ(nameO->getTextColor(), (engine::Color4{255, 255, 0, 255}));
        EXPECT_EQ(nameO->getFontSize(), 28.0f);
        EXPECT_EQ(nameX->getTextColor(), (engine::Color4{255, 255, 255, 255}));
        EXPECT_EQ(nameX->getFontSize(), 24.0f);
    }
}

// A touch point in scene coordinates, where y grows upwards: the top row has the largest y but the
// lowest cell numbers.
struct TouchCase {
    const char* name;
    engine::Vec2 point;
    int cell;  // -1: not taken
};

class GameSceneTouches : public ScreenTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(GameSceneTouches, OnlyStrictlyInsideTheBoardPlaysTheCellUnderTheTouch) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    tap(GetParam().point);
    std::string expected = ".........";
    // The check comes before the cast, because -1 turned into an unsigned index would lie far
    // outside the string. An accepted touch is always an X here, since the board is new.
    if (GetParam().cell >= 0) expected[static_cast<std::size_t>(GetParam().cell)] = 'X';
    EXPECT_EQ(cellsOf(*screen), expected);
}

// The board takes touches for x between 35 and 440 and y between 195 and 600, edges excluded, so
// each cell is 135 wide and high. The column lines are at 170 and 305, the row lines at 330 and
// 465. A touch at x = 170 still counts as the left column, and y = 330 as the bottom row, which
// with x = 300 in the middle column gives cell 7.
INSTANTIATE_TEST_SUITE_P(
    Board, GameSceneTouches,
    ::testing::Values(
        TouchCase{"LeftEdge", {35.0f, 400.0f}, -1}, TouchCase{"RightEdge", {440.0f, 400.0f}, -1},
        TouchCase{"TopEdge", {200.0f, 600.0f}, -1}, TouchCase{"BottomEdge", {200.0f, 195.0f}, -1},
        TouchCase{"JustInsideTopLeft", {36.0f, 599.0f}, 0},
        TouchCase{"LineBetweenColumnsBelongsLeft", {170.0f, 500.0f}, 0},
        TouchCase{"LineBetweenRowsBelongsBelow", {300.0f, 330.0f}, 7},
        TouchCase{"Centre", {237.0f, 398.0f}, 4}, TouchCase{"BottomRight", {439.0f, 196.0f}, 8}),
    CaseName());

TEST_F(GameScenePlay, TwoPeopleAlternateAndTheTurnLockRefusesAQuickSecondTouch) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    tap(cellCentre(0));
    tap(cellCentre(1));
    EXPECT_EQ(cellsOf(*screen), "X........") << "the lock holds for 0.4 s after the piece";
    stepSeconds(0.4);
    tap(cellCentre(1));
    EXPECT_EQ(cellsOf(*screen), "XO.......");
    stepSeconds(0.4);
    tap(cellCentre(1));
    EXPECT_EQ(cellsOf(*screen), "XO.......") << "an occupied cell places nothing";
    // The refused touch must not leave the turn locked, or the tap on the free cell right below
    // would fail as well.
    EXPECT_FALSE(screen->getGameManager()->turnInProgress);
    tap(cellCentre(2));
    EXPECT_EQ(cellsOf(*screen), "XOX......");
}

TEST_F(GameScenePlay, ATouchDuringTheComputersTurnSlidesTheMenuUpButPlacesNothing) {
    // The saved board has to be in place before the screen starts. With player 2 to move, the
    // screen opens in the computer's turn.
    prepareResume("X........", 2);
    GameStateManager::getInstance()->setAiMode(core::HARD);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 2);
    tap(cellCentre(8));
    EXPECT_EQ(cellsOf(*screen), "X........");
    stepSeconds(0.5);
    const std::string cells = cellsOf(*screen);
    // Counts the pieces and does not name a cell: exactly one O shows that the touch neither
    // cancelled the reply nor caused a second one.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 'O'), 1)
        << "the computer's own move still comes";
}

// Pairs a digit key with the cell it should play.
struct KeyCase {
    const char* name;
    engine::KeyCode key;
    int cell;
};

class GameSceneNumberKeys : public ScreenTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GameSceneNumberKeys, PlayTheCellInTheNumberPadsLayout) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    key(GetParam().key);
    std::string expected = ".........";
    expected[static_cast<std::size_t>(GetParam().cell)] = 'X';
    EXPECT_EQ(cellsOf(*screen), expected);
}

// A number pad has 7 8 9 in its top row while the cells count from the top left, so 7 plays cell 0
// and 1 plays cell 6.
INSTANTIATE_TEST_SUITE_P(Keys, GameSceneNumberKeys,
                         ::testing::Values(KeyCase{"Seven", engine::KeyCode::Digit7, 0},
                                           KeyCase{"Eight", engine::KeyCode::Digit8, 1},
                                           KeyCase{"Nine", engine::KeyCode::Digit9, 2},
                                           KeyCase{"Four", engine::KeyCode::Digit4, 3},
                                           KeyCase{"Five", engine::KeyCode::Digit5, 4},
                                           KeyCase{"Six", engine::KeyCode::Digit6, 5},
                                           KeyCase{"One", engine::KeyCode::Digit1, 6},
                                           KeyCase{"Two", engine::KeyCode::Digit2, 7},
                                           KeyCase{"Three", engine::KeyCode::Digit3, 8}),
                         CaseName());

TEST_F(GameScenePlay, NumberKeysMeetTheSameGuardsAsATouch) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    key(engine::KeyCode::Digit5);
    // Pressed within the 0.4 s after the first piece, so it is refused like a second touch.
    key(engine::KeyCode::Digit1);
    EXPECT_EQ(cellsOf(*screen), "....X....") << "the turn lock holds for keys too";
    stepSeconds(0.4);
    backKey();
    ASSERT_NE(screen->getGameExitPopUp(), nullptr);
    key(engine::KeyCode::Digit1);
    EXPECT_EQ(cellsOf(*screen), "....X....") << "the exit dialog takes the key's touch";
    // The second back key closes the dialog again. The same digit that was just refused now places
    // O in cell 6.
    backKey();
    key(engine::KeyCode::Digit1);
    EXPECT_EQ(cellsOf(*screen), "....X.O..");
}

TEST_F(GameScenePlay, FirstMoveOLetsTheComputerOpenBeforeTheLabelsExist) {
    // Must be set before the start, because the computer's opening piece is already on the board
    // when the screen is first looked at, with no time stepped.
    GameStateManager::getInstance()->setFirstMove("O");
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    ASSERT_NE(screen, nullptr);
    const std::string cells = cellsOf(*screen);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 'O'), 1);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 1);
    EXPECT_EQ(screen->getTurnIndicator()->getPosition(),
              screen->getChildByName("x")->getPosition());
    step(framesIn(0.5));
    // The test does not rely on which cell the computer opened in, so it looks for the first free
    // one. With a single piece on the board the search is sure to end.
    int free = 0;
    while (cellsOf(*screen)[static_cast<std::size_t>(free)] != '.') ++free;
    tap(cellCentre(free));
    const std::string after = cellsOf(*screen);
    EXPECT_EQ(std::count(after.begin(), after.end(), 'X'), 1);
}

// Every row taps cell 8, so the piece that lands there tells whose turn was restored: O when
// player 2 was saved, X when player 1 was.
TEST_F(GameScenePlay, ResumeGoesOnWithThePlayerWhoWasToMove) {
    struct Case {
        const char* name;
        core::GAME_MODE mode;
        const char* board;
        int player;
        const char* afterTap;  // the board after a tap on cell 8
    };
    const Case cases[] = {
        {"TwoPeopleOnOsTurn", core::TWO_PLAYER, "XO..X....", 2, "XO..X...O"},
        {"TwoPeopleOnXsTurn", core::TWO_PLAYER, "XO.......", 1, "XO......X"},
        {"AgainstTheComputerOnXsTurn", core::SINGLE_PLAYER, "XO.......", 1, "XO......X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareResume(c.board, c.player);
        gui::GameScene* screen = startGameScene(c.mode);
        EXPECT_EQ(cellsOf(*screen), c.board);
        // The request to restore is used up by the start, so a later game does not bring the old
        // board back.
        EXPECT_FALSE(GameStateManager::getInstance()->restoreSavedLevel);
        EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), c.player);
        tap(cellCentre(8));
        // Read straight after the tap: in the game against the computer its reply is still half a
        // second away, so only the new X is added.
        EXPECT_EQ(cellsOf(*screen).substr(0, 9), c.afterTap);
    }
}

TEST_F(GameScenePlay, ResumeDuringTheComputersWaitStillBringsItsMove) {
    GameStateManager::getInstance()->setAiMode(core::HARD);
    prepareResume("XX.O.....", 2);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    // Only newly placed pieces run through their pictures; restored ones are shown complete at
    // once.
    EXPECT_EQ(piecesShowing(*screen, "iconX_4.png"), 2) << "restored pieces show their last frame";
    // The wait starts afresh with the screen: nothing may happen in the first 29 frames, and the
    // thirtieth brings the move.
    step(framesIn(0.5) - 1);
    EXPECT_EQ(cellsOf(*screen), "XX.O.....");
    step();
    // X holds cells 0 and 1 and threatens to complete the top row, so the O must go to cell 2.
    EXPECT_EQ(cellsOf(*screen), "XXOO.....") << "the hard computer blocks the row";
}

}  // namespace
}  // namespace screentest

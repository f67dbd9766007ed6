// The end of a game on the game screen: the strike-through line, the overlay with its icons and
// text, the tallies, the removal by time or touch, and who opens the next game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/EventUtils.h"
#include "core/Events.h"
#include "engine/widgets.h"
#include "game_scene_support.h"

namespace screentest {
namespace {

// Plays whole games by tapping cells and checks, frame by frame, what the game screen shows after
// the last move. play() ends on the frame of the last tap, an EventFrames recorder tells which
// frame posted the result, and stepTo() walks from there to the frames where something is due. At
// 60 frames a second the line is due 24 frames after the result, the overlay together with the
// board's reset at 60, and the overlay's removal at 240. The two finders give null when nothing
// matches, so the tests use them for absence as well as presence.
class GameSceneResults : public ScreenTest {
  protected:
    // Taps the cells in turn, waiting out the turn lock between them; returns on the frame of the
    // last tap.
    void play(std::initializer_list<int> cells) {
        // Counts the cells still to come, so the 0.4 s wait is left out after the last one: five
        // cells give four waits, and a caller can measure the delays from the last tap.
        std::size_t left = cells.size();
        for (int cell : cells) {
            tap(cellCentre(cell));
            if (--left > 0) stepSeconds(0.4);
        }
    }
    // Steps until the frame numbered `frame` has run (the counter counts finished frames, so the
    // frame that posted an event during it has the number the counter showed then).
    void stepTo(std::uint64_t frame) {
        while (director->frameCount() < frame + 1) step();
    }
    // Pieces share this list with the line, so the frame name tells them apart; sprites without a
    // frame are passed over before the name is read. After a reset has emptied the list the result
    // is null.
    [[nodiscard]] const engine::Sprite* winLine(const gui::GameScene& screen) const {
        for (const engine::Sprite* sprite : screen.getPlacedSprites()) {
            if (sprite->getSpriteFrame() != nullptr &&
                sprite->getSpriteFrame()->name() == "line.png")
                return sprite;
        }
        return nullptr;
    }
    // Searches the whole running scene and knows the overlay's text by its font. A later match
    // replaces an earlier one, so the last in tree order is returned; null means the overlay's
    // text is not there.
    [[nodiscard]] const engine::Text* overlayLabel() const {
        const engine::Text* found = nullptr;
        struct Walk {
            // `found` refers to the caller's pointer, so a match deep in the tree survives the
            // return through the levels above it.
            static void under(engine::Node* node, const engine::Text*& found) {
                for (engine::Node* child : node->getChildren()) {
                    const auto* text = dynamic_cast<const engine::Text*>(child);
                    if (text != nullptr && text->getFontName() == "comicbd.ttf") found = text;
                    under(child, found);
                }
            }
        };
        Walk::under(runningScene(), found);
        return found;
    }
};

TEST_F(GameSceneResults, AWinShowsTheLineAtPointFourTheOverlayAtOneAndRemovesItAtFour) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    // Must exist before the moves are made, because the recorder learns of a post only while it
    // listens.
    EventFrames events(*director, {core::Events::EVENT_TRIIGER_WIN_POPUP});
    clearAudio();
    // X takes 0, 1 and 2, O takes 3 and 4, so the fifth tap completes the top row.
    play({0, 3, 1, 4, 2});
    const auto results = events.of(core::Events::EVENT_TRIIGER_WIN_POPUP);
    ASSERT_EQ(results.size(), 1u);
    const std::uint64_t won = results[0];
    EXPECT_TRUE(screen->isResultShown());

    // Looks one frame before the due time and then on it: 24 frames at 60 a second are the 0.4 s,
    // so a line that comes a frame early or late fails.
    stepTo(won + 23);
    EXPECT_EQ(winLine(*screen), nullptr);
    stepTo(won + 24);
    const engine::Sprite* line = winLine(*screen);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getRotation(), -90.0f);
    // Cell 0 is centred at (102, 533), so the line starts 50 points left of it. The anchor in the
    // middle of the top edge keeps that point in place while scaleY grows.
    EXPECT_EQ(line->getPosition(), (engine::Vec2{52.0f, 533.0f}));
    EXPECT_EQ(line->getAnchorPoint(), (engine::Vec2{0.5f, 1.0f}));
    EXPECT_EQ(line->getScaleY(), 0.0f) << "the line grows from nothing";
    EXPECT_EQ(playedEffects().back(), "chalk_WinLine.mp3");
    // Growing takes 18 frames, or 0.3 s. `line` can still be read here because the reset that
    // takes the sprite away comes at frame 60.
    stepTo(won + 24 + 18);
    EXPECT_EQ(line->getScaleY(), 1.0f);

    stepTo(won + 59);
    EXPECT_FALSE(screen->isWinOverlayShown());
    stepTo(won + 60);
    EXPECT_TRUE(screen->isWinOverlayShown());
    EXPECT_FALSE(screen->isResultShown()) << "the board behind the overlay is already reset";
    EXPECT_TRUE(screen->getPlacedSprites().empty()) << "pieces and line go with the reset";
    EXPECT_EQ(cellsOf(*screen), ".........");
    EXPECT_EQ(playedEffects().back(), "chalk_Lose.mp3");
    const engine::Text* label = overlayLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "WINS!");
    EXPECT_EQ(label->getPosition(), (engine::Vec2{240.0f, 300.0f}));
    EXPECT_EQ(dynamic_cast<engine::Text*>(screen->getChildByName("lbl_P1_W"))->getString(), "1");
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerOneWins(), 1);
    EXPECT_NE(findByName("backGround"), nullptr);

    // The removal is due 240 frames, or 4 s, after the result, which leaves the overlay up for 3
    // s.
    stepTo(won + 239);
    EXPECT_TRUE(screen->isWinOverlayShown());
    stepTo(won + 240);
    EXPECT_FALSE(screen->isWinOverlayShown());
    EXPECT_EQ(overlayLabel(), nullptr);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 1) << "the winner opens";
}

struct LineCase {
    const char* name;
    std::vector<int> moves;  // X's and O's cells in turn; X completes the line last
    float rotation;
    // Lies just outside the first crossed cell: 50 points left of its centre for a row, 55 above
    // for a column, 40 both ways for a diagonal. MiddleColumn starts at cell 1, centred at (237,
    // 533), hence (237, 588).
    engine::Vec2 start;
    float scaleY;
};

class GameSceneLines : public GameSceneResults, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GameSceneLines, EachLineStartsWhereItsTableSaysAndGrowsAcrossTheCells) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    // Unlike play(), this waits after the last move too: those 0.4 s end when the line has just
    // appeared, and the 0.3 s further down let it grow to its full length.
    for (std::size_t i = 0; i < GetParam().moves.size(); ++i) {
        tap(cellCentre(GetParam().moves[i]));
        stepSeconds(0.4);
    }
    const engine::Sprite* line = winLine(*screen);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getRotation(), GetParam().rotation);
    EXPECT_EQ(line->getPosition(), GetParam().start);
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(line->getScaleY(), GetParam().scaleY);
    EXPECT_FLOAT_EQ(line->getScaleX(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GameSceneLines,
    ::testing::Values(LineCase{"TopRow", {0, 3, 1, 4, 2}, -90.0f, {52, 533}, 1.0f},
                      LineCase{"MiddleRow", {3, 0, 4, 1, 5}, -90.0f, {52, 398}, 1.0f},
                      LineCase{"BottomRow", {6, 0, 7, 1, 8}, -90.0f, {52, 263}, 1.0f},
                      LineCase{"LeftColumn", {0, 1, 3, 2, 6}, 0.0f, {102, 588}, 1.0f},
                      LineCase{"MiddleColumn", {1, 0, 4, 2, 7}, 0.0f, {237, 588}, 1.0f},
                      LineCase{"RightColumn", {2, 0, 5, 1, 8}, 0.0f, {372, 588}, 1.0f},
                      LineCase{"FallingDiagonal", {0, 1, 4, 2, 8}, -45.0f, {62, 573}, 1.3f},
                      LineCase{"RisingDiagonal", {2, 0, 4, 1, 6}, 45.0f, {412, 573}, 1.3f}),
    CaseName());

TEST_F(GameSceneResults, ADrawShowsBothIconsAndDrawWithoutALine) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    // Fills the board as XOX / XOO / OXX, which has no three in a row, so the ninth piece ends the
    // game as a draw.
    play({0, 1, 2, 4, 3, 5, 7, 6, 8});
    // Half a second is past the 0.4 s at which a win shows its line, so a line drawn by mistake
    // would be seen here. The next half second reaches the overlay.
    stepSeconds(0.5);
    EXPECT_EQ(winLine(*screen), nullptr);
    stepSeconds(0.5);
    ASSERT_TRUE(screen->isWinOverlayShown());
    EXPECT_EQ(overlayLabel()->getString(), "DRAW");
    // Lets the icons grow to the scale of 1.4 that the filter below asks for; at 2 s the overlay
    // is still well short of its removal at 4 s.
    stepSeconds(1.0);
    int xIcons = 0;
    int oIcons = 0;
    for (const engine::Node* child : screen->getChildren()) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(child);
        if (sprite == nullptr || sprite->getSpriteFrame() == nullptr || sprite->getScale() < 1.4f)
            continue;
        const engine::Vec2 at = sprite->getPosition();
        // The icons stand 85 points either side of x 240. The small tolerance allows for rounding
        // in positions that were animated or computed.
        const bool atX = std::abs(at.x - 155.0f) < 0.01f && std::abs(at.y - 450.0f) < 0.01f;
        const bool atO = std::abs(at.x - 325.0f) < 0.01f && std::abs(at.y - 450.0f) < 0.01f;
        if (sprite->getSpriteFrame()->name() == "iconX_4.png" && atX) ++xIcons;
        if (sprite->getSpriteFrame()->name() == "iconO_4.png" && atO) ++oIcons;
    }
    EXPECT_EQ(xIcons, 1);
    EXPECT_EQ(oIcons, 1);
    EXPECT_EQ(GameStateManager::getInstance()->getNumberOfTies(), 1);
    EXPECT_EQ(screen->getGameManager()->getCurrentPlayerIndex(), 2)
        << "after a draw the one who did not open the drawn game opens";
}

TEST_F(GameSceneResults, ATouchDuringTheOverlayRemovesItAndPlacesNothing) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    play({0, 3, 1, 4, 2});
    stepSeconds(1.0);
    ASSERT_TRUE(screen->isWinOverlayShown());
    // The board under the overlay is already empty, so a touch that went through to it would leave
    // a piece in cell 4.
    tap(cellCentre(4));
    EXPECT_FALSE(screen->isWinOverlayShown());
    EXPECT_EQ(cellsOf(*screen), ".........");
    // Brings the time to more than 4 s after the result, past the moment at which the overlay
    // would have gone by itself.
    stepSeconds(3.5);
    EXPECT_FALSE(screen->isWinOverlayShown()) << "the timed removal later changes nothing";
    tap(cellCentre(4));
    EXPECT_EQ(cellsOf(*screen), "....X....");
}

TEST_F(GameSceneResults, TheComputerThatWonOpensTheNextGameTheMomentTheOverlayGoes) {
    GameStateManager::getInstance()->setAiMode(core::HARD);
    // O holds 3 and 4 and is to move, so taking cell 5 wins at once; cell 2 would merely block X's
    // top row.
    prepareResume("XX.OO.X..", 2);
    gui::GameScene* screen = startGameScene(core::SINGLE_PLAYER);
    EventFrames events(*director, {core::Events::EVENT_TRIIGER_WIN_POPUP});
    stepSeconds(0.5);
    ASSERT_EQ(events.of(core::Events::EVENT_TRIIGER_WIN_POPUP).size(), 1u) << cellsOf(*screen);
    EXPECT_EQ(GameStateManager::getInstance()->getPlayerTwoWins(), 1);
    stepSeconds(1.0);
    ASSERT_TRUE(screen->isWinOverlayShown());
    EXPECT_EQ(cellsOf(*screen), ".........");
    // A point left of the first column, whose centre is at x 102, so that the touch closes the
    // overlay without naming a cell.
    tap({20.0f, 400.0f});
    EXPECT_FALSE(screen->isWinOverlayShown());
    const std::string cells = cellsOf(*screen);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 'O'), 1) << "at once, without the pause";
}

TEST_F(GameSceneResults, ASecondResultBeforeTheResetIsIgnored) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    play({0, 3, 1, 4, 2});
    std::string again = "1";
    // Posts the same result again while the first still waits for its reset. The payload is the
    // address of a local string, which outlives the call.
    director->getEventDispatcher().dispatchCustomEvent(core::Events::EVENT_TRIIGER_WIN_POPUP,
                                                       &again);
    stepSeconds(1.0);
    ASSERT_TRUE(screen->isWinOverlayShown());
    // A second overlay would add another sprite from a Tint.png texture at z-order 0, so counting
    // these shows whether the repeated result was acted on.
    int tints = 0;
    for (const engine::Node* child : screen->getChildren()) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(child);
        if (sprite != nullptr && sprite->getSpriteFrame() != nullptr &&
            sprite->getSpriteFrame()->texture()->path().ends_with("Tint.png") &&
            sprite->getLocalZOrder() == 0)
            ++tints;
    }
    EXPECT_EQ(tints, 1);
}

TEST_F(GameSceneResults, AResetBeforeTheLineOrOverlayIsDueLeavesNothingOfTheOldGame) {
    gui::GameScene* screen = startGameScene(core::TWO_PLAYER);
    play({0, 3, 1, 4, 2});
    // Six frames are 0.1 s, so the reset comes before both the line at 0.4 s and the overlay at
    // 1.0 s.
    step(6);
    core::EventUtils::dispatchEvent(core::Events::EVENT_RESET_BOARD);
    EXPECT_FALSE(screen->isResultShown());
    stepSeconds(1.5);
    EXPECT_EQ(winLine(*screen), nullptr);
    EXPECT_FALSE(screen->isWinOverlayShown());
    tap(cellCentre(8));
    EXPECT_EQ(cellsOf(*screen), "........X") << "the new game plays on";
    // Runs past the 4 s removal time of the old game too; a leftover timer that still reset the
    // board would take the new X away.
    stepSeconds(4.0);
    EXPECT_EQ(cellsOf(*screen), "........X");
}

}  // namespace
}  // namespace screentest

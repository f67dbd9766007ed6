// The board's rules and queries on hand-made positions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/Level.h"
#include "core_test_support.h"

namespace {

using Cells = std::vector<int>;

// Cell i lies in row i / 3 and column i % 3, so "X...O...X" gives player 1 cells 0 and 8 and
// player 2 cell 4. The picture must have nine characters, and a character other than 'X' or 'O'
// leaves its cell free. The cells are written directly rather than through updateLevelData, so
// building a board posts no event.
Level boardOf(const std::string& picture) {  // 9 characters, row by row: '.', 'X' or 'O'
    Level level;
    for (std::size_t i = 0; i < 9; ++i) {
        level.cells[i] = picture[i] == 'X' ? 1 : picture[i] == 'O' ? 2 : 0;
    }
    return level;
}

struct BoardCase {
    const char* name;
    const char* picture;
    int winner;
    // Expected checkForDraw(): true once no cell is free, even if the board also holds a line.
    bool full;
    // In the order the query returns them; empty when winner is 0.
    Cells winningCells;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoardCase. A failure then shows the case's name instead of its raw bytes.
void PrintTo(const BoardCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardQueries : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardQueries, WinnerFullBoardAndWinningCells) {
    const BoardCase& c = GetParam();
    const Level level = boardOf(c.picture);
    EXPECT_EQ(level.getWinningPlayerIndex(), c.winner);
    EXPECT_EQ(level.checkForDraw(), c.full);
    EXPECT_EQ(level.getWinningCellIndexes(), c.winningCells);
}

// "RowsBeforeColumns" has X in row 0 (0, 1, 2) as well as column 0 (0, 3, 6), so its expected
// cells fix the search order. "FullWithLineIsWonAndDrawn" shows that a draw means no more than a
// full board: a caller has to ask for the winner first.
INSTANTIATE_TEST_SUITE_P(
    Level, BoardQueries,
    ::testing::Values(BoardCase{"Empty", ".........", 0, false, {}},
                      BoardCase{"FullWithLineIsWonAndDrawn", "XXXOOXXOO", 1, true, {0, 1, 2}},
                      BoardCase{"FullWithoutLine", "XOXXOOOXX", 0, true, {}},
                      BoardCase{"RowsBeforeColumns", "XXXXOOXO.", 1, false, {0, 1, 2}},
                      BoardCase{"AntiDiagonalOfO", "..O.O.O..", 2, false, {2, 4, 6}},
                      BoardCase{"MainDiagonal", "X.O.XO..X", 1, false, {0, 4, 8}},
                      BoardCase{"MiddleColumnOfO", "XOX.O..O.", 2, false, {1, 4, 7}},
                      BoardCase{"BottomRow", "XX.O.XOOO", 2, false, {6, 7, 8}},
                      BoardCase{"TwoInARowIsNoLine", "XX.OO....", 0, false, {}},
                      // Impossible in play: both have a line; player one is reported first.
                      BoardCase{"BothLinesGivesPlayerOne", "OOOXXX...", 1, false, {0, 1, 2}}),
    coretest::CaseName());

TEST(Level, EmptyBoardHasEveryCellFreeAndNoComputerPieces) {
    Level level;
    EXPECT_EQ(level.getAvailablePositions(), (Cells{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(level.getAiMovesInLevel().empty());
    EXPECT_EQ(level.getLevelWidth(), 3);
    EXPECT_EQ(level.getLevelHeight(), 3);
}

TEST(Level, RowAndColumnQueriesTakeACellIndexAndIncludeTheCellWhenFree) {
    Level level;
    // Cell 4 is in row 4 / 3 = 1 and column 4 % 3 = 1, hence 3, 4, 5 and 1, 4, 7.
    EXPECT_EQ(level.getAvailablePositionsInRow(4), (Cells{3, 4, 5}));
    EXPECT_EQ(level.getAvailablePositionInCollumn(4), (Cells{1, 4, 7}));
    level = boardOf("X...O...X");
    // Cell 8 is itself taken, so it drops out of its own row and leaves 6 and 7.
    EXPECT_EQ(level.getAvailablePositionsInRow(8), (Cells{6, 7}));
    EXPECT_EQ(level.getAvailablePositionInCollumn(0), (Cells{3, 6}));
    EXPECT_EQ(level.getAvailablePositionsInRow(1), (Cells{1, 2}));
}

TEST(Level, FreeCellsAndComputerPiecesAreAscending) {
    Level level = boardOf("O.X.O.X.O");
    EXPECT_EQ(level.getAvailablePositions(), (Cells{1, 3, 5, 7}));
    // Read after the query above, when the field holds the same list.
    EXPECT_EQ(level.freePositions, (Cells{1, 3, 5, 7}));
    EXPECT_EQ(level.getAiMovesInLevel(), (Cells{0, 4, 8}));
}

TEST(Level, LinesAreReadRowByRowAndDiagonalsFromTheTop) {
    const Level level;
    // Each value equals its own index, so a returned line shows directly which positions were
    // read.
    const Cells cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(level.getHorizontalElemnts(1, cells), (Cells{3, 4, 5}));
    EXPECT_EQ(level.getVerticalElemnts(2, cells), (Cells{2, 5, 8}));
    EXPECT_EQ(level.getAllDiagonalElements(cells), (std::vector<Cells>{{0, 4, 8}, {2, 4, 6}}));
    // The line comes back unchanged if all of its values are the player's, and empty otherwise.
    EXPECT_EQ(level.getWinningVectorForPlayer({2, 2, 2}, 2), (Cells{2, 2, 2}));
    EXPECT_TRUE(level.getWinningVectorForPlayer({2, 1, 2}, 2).empty());
    // The board is the argument: the level's own cells are all free here.
    EXPECT_TRUE(level.isLevelWinForIndex({1, 0, 0, 0, 1, 0, 0, 0, 1}, 1));
    EXPECT_FALSE(level.isLevelWinForIndex({1, 0, 0, 0, 1, 0, 0, 0, 1}, 2));
}

TEST(Level, CopiesAreIndependent) {
    Level original = boardOf("X........");
    Level copy = original;
    copy.cells[4] = 2;
    EXPECT_EQ(original.cells[4], 0);
    EXPECT_EQ(copy.cells[0], 1);
}

TEST(Level, OtherSizesFillWidthTimesHeightOrNothing) {
    EXPECT_EQ(Level(4, 2).cells.size(), 8u);
    EXPECT_TRUE(Level(0, 3).cells.empty());
    // The product of -2 and -2 is 4, so a check of the product alone would create four cells.
    EXPECT_TRUE(Level(-2, -2).cells.empty());
}

using LevelEvents = coretest::CoreTest;

TEST_F(LevelEvents, UpdateWritesTheCellAndPostsOneCellUpdateWithItsIndex) {
    coretest::EventRecorder* recorder = addRecorder();
    Level level;
    level.updateLevelData(7, 1);
    EXPECT_EQ(level.cells[7], 1);
    ASSERT_EQ(recorder->posted.size(), 1u);
    EXPECT_EQ(recorder->posted[0].name, core::Events::EVENT_CELL_UPDATE);
    // The index travels as decimal text, so a listener has to parse it.
    EXPECT_EQ(recorder->posted[0].text, "7");
}

TEST_F(LevelEvents, ResetEmptiesEveryCellAndPostsNothing) {
    coretest::EventRecorder* recorder = addRecorder();
    Level level = boardOf("XOXOXOOXO");
    level.resetLevelData();
    EXPECT_EQ(level.cells, Cells(9, 0));
    // Reset has to keep nine zero cells; a cleared vector would leave nothing to index.
    EXPECT_EQ(level.cells.size(), 9u);
    EXPECT_TRUE(recorder->posted.empty());
}

TEST_F(LevelEvents, UpdateOutsideTheBoardChangesNothingAndPostsNothing) {
    coretest::EventRecorder* recorder = addRecorder();
    Level level;
    // 9 is the first index past the end and -1 the last one before the start.
    level.updateLevelData(9, 1);
    level.updateLevelData(-1, 2);
    EXPECT_EQ(level.cells, Cells(9, 0));
    EXPECT_TRUE(recorder->posted.empty());
}

}  // namespace

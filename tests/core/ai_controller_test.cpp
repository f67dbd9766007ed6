// The computer opponent: win before block, the difficulties' choices, and the hard search checked
// against an independent solver on every position play can give it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/AiController.h"
#include "core/Level.h"
#include "core_test_support.h"

namespace {

using Cells = std::vector<int>;
// The named difficulties; a win or a block has to come out the same under each of them.
constexpr std::array<core::AI_MODE, 3> kAllModes{core::EASY, core::MEDIUM, core::HARD};

// Reads a picture of at least nine characters row by row: X becomes 1 (the person), O becomes 2
// (the computer) and any other character an empty cell. "XX..O...." fills cells 0 and 1 with 1 and
// cell 4 with 2.
Level boardOf(const std::string& picture) {
    Level level;
    for (std::size_t i = 0; i < 9; ++i) {
        level.cells[i] = picture[i] == 'X' ? 1 : picture[i] == 'O' ? 2 : 0;
    }
    return level;
}

AiController controller(core::AI_MODE mode) {
    AiController ai;
    ai.setAiMode(mode);
    return ai;
}

struct ForcedCase {
    const char* name;
    const char* picture;
    int move;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ForcedCase& c, std::ostream* out) {
    *out << c.name;
}

class ForcedMoves : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedMoves, EveryDifficultyWinsFirstThenBlocks) {
    const ForcedCase& c = GetParam();
    for (core::AI_MODE mode : kAllModes) {
        // A forced move must not depend on the random generator, so different seeds have to give
        // the same cell.
        for (long seed : {1L, 7L, 12345L}) {
            srand48(seed);
            EXPECT_EQ(controller(mode).getMove(boardOf(c.picture)), c.move)
                << "difficulty " << mode << " seed " << seed;
        }
    }
}

// In "XX.OO...." X could finish at 2 and O at 5; 5 is expected because winning outranks blocking.
// In "XXOOO...X" O completes the middle row at 5 and a diagonal at 6, so the lower cell counts. In
// "X.X.O.X.O" X threatens 1 and 3, and 1 is blocked.
INSTANTIATE_TEST_SUITE_P(AiController, ForcedMoves,
                         ::testing::Values(ForcedCase{"BlocksTheOpenRow", "XX..O....", 2},
                                           ForcedCase{"WinningBeatsBlocking", "XX.OO....", 5},
                                           ForcedCase{"LowestOfTwoWinningCells", "XXOOO...X", 5},
                                           ForcedCase{"LowestOfTwoBlocks", "X.X.O.X.O", 1},
                                           ForcedCase{"BlocksTheDiagonal", "X.O.X....", 8}),
                         coretest::CaseName());

// O on 0, 2 and 6 can complete a line at 1, 3 or 4, and the lowest is returned. The second
// argument picks whose line is looked for, so the same board gives -1 for player 1.
TEST(AiController, WinningMoveIndexIsTheLowestCompletingCellOrMinusOne) {
    AiController ai;
    EXPECT_EQ(ai.getWinningMoveIndex(boardOf("O.O...O.."), 2), 1);
    EXPECT_EQ(ai.getWinningMoveIndex(boardOf("O.O...O.."), 1), -1);
    EXPECT_EQ(ai.getWinningMoveIndex(boardOf("........."), 2), -1);
}

// Nobody can finish a line here, so the search decides. Cell 1 holds the draw, while a corner such
// as 2 loses: X must answer at 6 and then threatens both 3 and 7.
TEST(AiController, HardBreaksTiesToTheLowestCell) {
    EXPECT_EQ(controller(core::HARD).getMove(boardOf("X...O...X")), 1);
    EXPECT_EQ(controller(core::HARD).getMoveForHardModeAi(boardOf("X...O...X")), 1);
}

TEST(AiController, ADifficultyOutsideTheThreeSearchesLikeHard) {
    srand48(11);
    // The first number after seeding. Meeting it again after the same seed and a move shows that
    // the move took nothing from the generator.
    const long draw = lrand48();
    srand48(11);
    EXPECT_EQ(controller(static_cast<core::AI_MODE>(7)).getMove(boardOf("X...O...X")), 1);
    EXPECT_EQ(lrand48(), draw) << "the search draws nothing";
}

// With no O on the board the other difficulties fall back to the easy choice. The generator is
// reseeded before each call, since otherwise the later calls would draw different numbers and
// could not be compared.
TEST(AiController, HardWithoutAComputerPiecePlaysTheEasyDraw) {
    for (long seed : {3L, 99L, 4242L}) {
        srand48(seed);
        const int easy = controller(core::EASY).getMove(boardOf("....X...."));
        srand48(seed);
        EXPECT_EQ(controller(core::HARD).getMove(boardOf("....X....")), easy);
        srand48(seed);
        EXPECT_EQ(controller(core::MEDIUM).getMove(boardOf("....X....")), easy);
    }
}

// The order and the repeats of this list are part of the behaviour: one draw indexes into it, so a
// cell listed twice is twice as likely. Diagonals add nothing, which is why O on 0 does not offer
// the free cell 8.
TEST(AiController, MediumCandidatesAreRowThenColumnPerComputerPieceWithDuplicates) {
    AiController ai = controller(core::MEDIUM);
    EXPECT_EQ(ai.getPossibleAiMovesInLevel(boardOf("O...X....")), (Cells{1, 2, 3, 6}));
    // O on 0: row {2}, column {3, 6}; O on 8: row {6, 7}, column {2, 5}.
    EXPECT_EQ(ai.getPossibleAiMovesInLevel(boardOf("OX..X...O")), (Cells{2, 3, 6, 6, 7, 2, 5}));
    // O on 0: row {1, 2}, column {3, 6}; O on 5: row {3}, column {2}.
    EXPECT_EQ(ai.getPossibleAiMovesInLevel(boardOf("O...XO..X")), (Cells{1, 2, 3, 6, 3, 2}));
    // Without a computer piece there are no candidates, the case in which medium plays the easy
    // draw.
    EXPECT_TRUE(ai.getPossibleAiMovesInLevel(boardOf("X........")).empty());
}

TEST(AiController, EasyAndMediumPlayTheEntryOfOneDrawModuloTheListLength) {
    struct Case {
        core::AI_MODE mode;
        const char* picture;
        Cells list;
    };
    // None of these boards has an immediate win or block, which getMove would answer before
    // drawing. A draw of 10 on the six-entry list gives index 10 % 6 = 4, which is cell 3.
    const std::vector<Case> cases{
        {core::EASY, "X...O....", {1, 2, 3, 5, 6, 7, 8}},
        {core::MEDIUM, "O...XO..X", {1, 2, 3, 6, 3, 2}},
        {core::MEDIUM, "O...X....", {1, 2, 3, 6}},
    };
    for (const Case& c : cases) {
        for (long seed = 0; seed < 50; ++seed) {
            srand48(seed);
            const long draw = lrand48();
            // The number that must follow once getMove has used exactly one draw.
            const long next = lrand48();
            const int expected = c.list[static_cast<std::size_t>(draw) % c.list.size()];
            srand48(seed);
            EXPECT_EQ(controller(c.mode).getMove(boardOf(c.picture)), expected) << c.picture;
            EXPECT_EQ(lrand48(), next) << "more than one draw for one decision";
        }
    }
}

TEST(AiController, SameGeneratorStateAndBoardGiveTheSameMove) {
    for (core::AI_MODE mode : {core::EASY, core::MEDIUM}) {
        srand48(2024);
        const int first = controller(mode).getMove(boardOf("O...X...."));
        srand48(2024);
        EXPECT_EQ(controller(mode).getMove(boardOf("O...X....")), first);
    }
}

TEST(AiController, EasyReachesEveryFreeCell) {
    // Seeded once outside the loop, so the 400 moves use successive draws and the result is still
    // repeatable.
    srand48(5);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(controller(core::EASY).getMove(boardOf("X...O....")));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 5, 6, 7, 8}));
}

// The sign follows the owner of the line, not the player asked about: O's finished row scores 100
// even with player 1 to move.
TEST(AiController, BestMoveScoresTerminalBoardsWithoutACell) {
    AiController ai;
    EXPECT_EQ(ai.getBestMove(boardOf("OOOXX.X.."), 1).score, 100);
    EXPECT_EQ(ai.getBestMove(boardOf("XXXOO.O.."), 2).score, -100);
    EXPECT_EQ(ai.getBestMove(boardOf("XOXXOOOXX"), 2).score, 0);
}

// The result is a position in the list, not a cell. For player 2 the score 100 stands at positions
// 1 and 3, so 1 is returned although that entry's cell is 3. An empty list gives 0 as well, so the
// result alone does not prove that an entry exists.
TEST(AiController, BestOfCandidatesMaximisesForTheComputerAndMinimisesOtherwiseFirstTieWins) {
    AiController ai;
    auto move = [](int index, int score) {
        AiMove m(score);
        m.index = index;
        return m;
    };
    const std::vector<AiMove> moves{move(1, 0), move(3, 100), move(5, -100), move(7, 100),
                                    move(8, -100)};
    EXPECT_EQ(ai.getBestMoveFromAiMoves(moves, 2), 1);
    EXPECT_EQ(ai.getBestMoveFromAiMoves(moves, 1), 2);
    EXPECT_EQ(ai.getBestMoveFromAiMoves({}, 2), 0);
}

// --- an independent solver -------------------------------------------------------------------

using Board = std::array<int, 9>;

// Returns the player holding the first complete line in table order, or 0. Play stops at the first
// line, so the boards used here never have two owners.
int lineOwner(const Board& b) {
    static constexpr std::size_t lines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                                {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
    for (const auto& l : lines) {
        if (b[l[0]] != 0 && b[l[0]] == b[l[1]] && b[l[1]] == b[l[2]]) return b[l[0]];
    }
    return 0;
}

// The game's value for O (+1 O wins, -1 X wins, 0 draw) with `toMove` to play, memoised.
int solve(const Board& b, int toMove, std::map<std::pair<Board, int>, int>& memo) {
    if (int owner = lineOwner(b); owner != 0) return owner == 2 ? 1 : -1;
    bool full = true;
    for (int v : b) full = full && v != 0;
    if (full) return 0;
    // The mover belongs to the key because either side may open: the empty board, for one, occurs
    // with both to move.
    if (auto it = memo.find({b, toMove}); it != memo.end()) return it->second;
    // Starts outside the range -1 to 1, so the first free cell always replaces it.
    int best = toMove == 2 ? -2 : 2;
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] != 0) continue;
        Board next = b;
        next[i] = toMove;
        const int value = solve(next, toMove == 2 ? 1 : 2, memo);
        best = toMove == 2 ? std::max(best, value) : std::min(best, value);
    }
    memo[{b, toMove}] = best;
    return best;
}

Level levelOf(const Board& b) {
    Level level;
    for (std::size_t i = 0; i < 9; ++i) level.cells[i] = b[i];
    return level;
}

// Every position play reaches with the computer (O) to move and already on the board: either side
// may open a game, moves alternate, and a game stops at a line or a full board.
void collect(const Board& b, int toMove, std::set<Board>& out) {
    if (lineOwner(b) != 0) return;
    bool full = true;
    bool computerOnBoard = false;
    for (int v : b) {
        full = full && v != 0;
        computerOnBoard = computerOnBoard || v == 2;
    }
    if (full) return;
    // Only boards that already hold an O are kept, since without one the hard difficulty draws at
    // random and has no best value to check.
    if (toMove == 2 && computerOnBoard) out.insert(b);
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] != 0) continue;
        Board next = b;
        next[i] = toMove;
        // There is no visited check: positions reached by several move orders are walked again,
        // and the set drops the repeats.
        collect(next, toMove == 2 ? 1 : 2, out);
    }
}

// Both openings are needed: when X opens, O moves with one piece fewer than X; when O opens, with
// equally many.
std::set<Board> positionsWithComputerToMove() {
    std::set<Board> out;
    collect(Board{}, 1, out);
    collect(Board{}, 2, out);
    return out;
}

TEST(AiController, HardMoveHoldsTheBestValueInEveryPositionOfPlay) {
    std::map<std::pair<Board, int>, int> memo;
    const std::set<Board> positions = positionsWithComputerToMove();
    // Keeps the loop below from passing on an empty or badly shortened set.
    ASSERT_GT(positions.size(), 1000u);
    AiController ai = controller(core::HARD);
    for (const Board& b : positions) {
        const Level level = levelOf(b);
        const int best = solve(b, 2, memo);
        int move = -1;
        if (ai.getWinningMoveIndex(level, 2) != -1 || ai.getWinningMoveIndex(level, 1) != -1) {
            move = ai.getMove(level);  // a win or a block, before any search
        } else {
            // What getMove plays here; its score is the search's value of the position, which
            // carries no depth and so must equal the solver's.
            const AiMove searched = ai.getBestMove(level, 2);
            // The solver counts -1, 0 and 1 where the search counts -100, 0 and 100.
            EXPECT_EQ(searched.score, best * 100);
            move = searched.index;
            // Ties go to the lowest cell: the first free cell that keeps the best value.
            int lowestBest = -1;
            for (std::size_t i = 0; i < 9 && lowestBest == -1; ++i) {
                if (b[i] != 0) continue;
                Board after = b;
                after[i] = 2;
                if (solve(after, 1, memo) == best) lowestBest = static_cast<int>(i);
            }
            EXPECT_EQ(move, lowestBest) << "not the lowest of the cells that hold the value";
            if (level.getAiMovesInLevel().size() >= 2) {  // small trees: check getMove plays it
                EXPECT_EQ(ai.getMove(level), move);
            }
        }
        // These checks must stop the test first, because the move is used as an index right after
        // them.
        ASSERT_GE(move, 0);
        ASSERT_LT(move, 9);
        ASSERT_EQ(b[static_cast<std::size_t>(move)], 0);
        Board after = b;
        after[static_cast<std::size_t>(move)] = 2;
        // Holds for forced moves too: with X to reply, the position must still be worth what it
        // was before the move.
        EXPECT_EQ(solve(after, 1, memo), best) << "hard move " << move << " loses value";
    }
}

TEST(AiController, EveryDifficultyPlaysAFreeCellInEveryPositionOfPlay) {
    for (core::AI_MODE mode : {core::EASY, core::MEDIUM}) {
        // One seed per difficulty makes a failing run repeatable; hard is left out because the
        // test above checks its cells.
        srand48(77);
        AiController ai = controller(mode);
        for (const Board& b : positionsWithComputerToMove()) {
            const int move = ai.getMove(levelOf(b));
            ASSERT_GE(move, 0);
            ASSERT_LT(move, 9);
            EXPECT_EQ(b[static_cast<std::size_t>(move)], 0);
        }
    }
}

}  // namespace

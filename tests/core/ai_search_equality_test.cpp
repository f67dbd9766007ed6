// The searching difficulties against a plain full-depth minimax: in every position play can reach,
// the computer's move, the search's value and chosen cell and the scored candidates are the ones
// the whole game tree gives, and the first move is the same random draw.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/AiController.h"
#include "core/Level.h"
#include "engine/log.h"

namespace {

using Board = std::array<int, 9>;
constexpr int kComputer = 2;
constexpr int kPerson = 1;

// Difficulties that search: hard, and any value outside the three.
constexpr std::array<core::AI_MODE, 4> kSearchingModes{core::HARD, static_cast<core::AI_MODE>(3),
                                                       static_cast<core::AI_MODE>(7),
                                                       static_cast<core::AI_MODE>(-1)};

// --- the yardstick: minimax over the whole tree, one array, moves made and taken back ---------

bool hasLine(const Board& b, int player) {
    static constexpr std::size_t lines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                                {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
    for (const auto& l : lines) {
        if (b[l[0]] == player && b[l[1]] == player && b[l[2]] == player) return true;
    }
    return false;
}

int winnerOf(const Board& b) {
    if (hasLine(b, kPerson)) return kPerson;
    if (hasLine(b, kComputer)) return kComputer;
    return 0;
}

bool isFull(const Board& b) {
    for (int v : b) {
        if (v == 0) return false;
    }
    return true;
}

struct Answer {
    int score;
    int cell;  // -1 on a finished board
};

// +100 O has won, -100 X has won, 0 a draw, without depth; O maximises, X minimises; the first
// cell to reach the best score is chosen.
Answer minimax(Board& b, int toMove) {
    if (const int winner = winnerOf(b); winner != 0) return {winner == kComputer ? 100 : -100, -1};
    if (isFull(b)) return {0, -1};
    Answer best{toMove == kComputer ? -100000 : 100000, -1};
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] != 0) continue;
        b[i] = toMove;
        const int score = minimax(b, toMove == kComputer ? kPerson : kComputer).score;
        b[i] = 0;
        if (toMove == kComputer ? score > best.score : score < best.score) {
            best = {score, static_cast<int>(i)};
        }
    }
    return best;
}

// The yardstick's answer for one position, each searched once from the top for all the tests.
const Answer& answerOf(const Board& b, int toMove) {
    static std::map<std::pair<Board, int>, Answer> answers;
    auto found = answers.find({b, toMove});
    if (found == answers.end()) {
        Board scratch = b;
        found = answers.emplace(std::make_pair(b, toMove), minimax(scratch, toMove)).first;
    }
    return found->second;
}

int lowestCellGiving(const Board& b, int player) {
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] != 0) continue;
        Board after = b;
        after[i] = player;
        if (winnerOf(after) == player) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> freeCells(const Board& b) {
    std::vector<int> cells;
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] == 0) cells.push_back(static_cast<int>(i));
    }
    return cells;
}

bool computerOnBoard(const Board& b) {
    for (int v : b) {
        if (v == kComputer) return true;
    }
    return false;
}

// What a searching difficulty plays: win, else block, else (computer on the board) the minimax
// cell, else the free cell one lrand48 draw picks.
int searchingMove(Board b) {
    if (const int win = lowestCellGiving(b, kComputer); win != -1) return win;
    if (const int block = lowestCellGiving(b, kPerson); block != -1) return block;
    if (computerOnBoard(b)) return answerOf(b, kComputer).cell;
    const std::vector<int> cells = freeCells(b);
    return cells[static_cast<std::size_t>(lrand48()) % cells.size()];
}

// --- positions ------------------------------------------------------------------------------

// Every unfinished position of play with `toMove` to play: either side may open a game, moves
// alternate, and a game stops at a line or a full board.
void collect(const Board& b, int mover, int toMove, std::set<std::pair<Board, int>>& seen,
             std::set<Board>& out) {
    if (winnerOf(b) != 0 || isFull(b) || !seen.insert({b, mover}).second) return;
    if (mover == toMove) out.insert(b);
    for (std::size_t i = 0; i < 9; ++i) {
        if (b[i] != 0) continue;
        Board next = b;
        next[i] = mover;
        collect(next, mover == kComputer ? kPerson : kComputer, toMove, seen, out);
    }
}

std::set<Board> positionsOfPlay(int toMove) {
    std::set<std::pair<Board, int>> seen;
    std::set<Board> out;
    collect(Board{}, kPerson, toMove, seen, out);
    collect(Board{}, kComputer, toMove, seen, out);
    return out;
}

Level levelOf(const Board& b) {
    Level level;
    for (std::size_t i = 0; i < 9; ++i) level.cells[i] = b[i];
    return level;
}

std::string pictureOf(const Board& b) {
    std::string s;
    for (int v : b) s += v == kPerson ? 'X' : v == kComputer ? 'O' : '.';
    return s;
}

AiController controller(core::AI_MODE mode) {
    AiController ai;
    ai.setAiMode(mode);
    return ai;
}

// --- the tests ------------------------------------------------------------------------------

TEST(AiSearch, EverySearchingDifficultyPlaysTheMinimaxMoveOrTheSameDrawInEveryPositionOfPlay) {
    const std::set<Board> positions = positionsOfPlay(kComputer);
    ASSERT_GT(positions.size(), 2000u);
    int drawn = 0;
    long seed = 0;
    for (const Board& b : positions) {
        srand48(++seed);
        const int expected = searchingMove(b);
        const long after = lrand48();
        drawn += computerOnBoard(b) ? 0 : 1;
        for (core::AI_MODE mode : kSearchingModes) {
            srand48(seed);
            ASSERT_EQ(controller(mode).getMove(levelOf(b)), expected)
                << pictureOf(b) << " difficulty " << mode;
            ASSERT_EQ(lrand48(), after) << pictureOf(b) << ": not the same number of draws";
        }
    }
    EXPECT_GT(drawn, 0) << "the first move of a game is among the positions";
}

TEST(AiSearch, BestMoveIsTheMinimaxValueAndCellForEitherPlayerInEveryPositionOfPlay) {
    AiController ai = controller(core::HARD);
    for (int toMove : {kComputer, kPerson}) {
        for (const Board& b : positionsOfPlay(toMove)) {
            const Answer& expected = answerOf(b, toMove);
            const AiMove got = ai.getBestMove(levelOf(b), toMove);
            ASSERT_EQ(got.score, expected.score) << pictureOf(b) << " player " << toMove;
            ASSERT_EQ(got.index, expected.cell) << pictureOf(b) << " player " << toMove;
        }
    }
}

TEST(AiSearch, CandidatesCarryEachFreeCellsMinimaxScoreInEveryPositionOfPlay) {
    AiController ai = controller(core::HARD);
    for (int toMove : {kComputer, kPerson}) {
        for (const Board& b : positionsOfPlay(toMove)) {
            std::vector<AiMove> moves{AiMove(55)};  // appended to, never replaced
            ai.updateAiMoves(moves, levelOf(b), toMove);
            const std::vector<int> cells = freeCells(b);
            ASSERT_EQ(moves.size(), cells.size() + 1) << pictureOf(b);
            EXPECT_EQ(moves[0].score, 55);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                Board after = b;
                after[static_cast<std::size_t>(cells[i])] = toMove;
                const int score = answerOf(after, toMove == kComputer ? kPerson : kComputer).score;
                ASSERT_EQ(moves[i + 1].index, cells[i]) << pictureOf(b);
                ASSERT_EQ(moves[i + 1].score, score) << pictureOf(b) << " cell " << cells[i];
            }
        }
    }
}

TEST(AiSearch, FinishedBoardsScoreWithoutACellWhoeverIsToMove) {
    struct Case {
        Board board;
        int score;
    };
    const std::vector<Case> cases{
        {{2, 2, 2, 1, 1, 0, 1, 0, 0}, 100},   // O's row
        {{1, 1, 1, 2, 2, 0, 2, 0, 0}, -100},  // X's row
        {{1, 1, 1, 2, 2, 2, 0, 0, 0}, -100},  // both: X's line counts first, as the board says
        {{1, 2, 1, 1, 2, 2, 2, 1, 1}, 0},     // full, no line
    };
    AiController ai;
    for (const Case& c : cases) {
        for (int toMove : {kComputer, kPerson}) {
            const AiMove got = ai.getBestMove(levelOf(c.board), toMove);
            EXPECT_EQ(got.score, c.score) << pictureOf(c.board);
            EXPECT_EQ(got.index, -1) << pictureOf(c.board);
        }
    }
}

class AiSearchLog : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = engine::setLogSink(
            [this](engine::LogLevel level, const std::string& tag, const std::string& text) {
                if (level == engine::LogLevel::Error && tag == "AiController")
                    errors.push_back(text);
            });
    }
    void TearDown() override { engine::setLogSink(previous_); }

    std::vector<std::string> errors;

  private:
    engine::LogSink previous_;
};

TEST_F(AiSearchLog, BoardsTheRulesAreNotWrittenForAreALoggedErrorAndNoMove) {
    Level small(2, 2);
    Level foreign;
    foreign.cells[4] = 5;
    AiController ai = controller(core::HARD);
    for (const Level& level : {small, foreign}) {
        errors.clear();
        EXPECT_EQ(ai.getMove(level), -1);
        EXPECT_EQ(ai.getWinningMoveIndex(level, kComputer), -1);
        const AiMove best = ai.getBestMove(level, kComputer);
        EXPECT_EQ(best.index, -1);
        EXPECT_EQ(best.score, 0);
        std::vector<AiMove> moves;
        ai.updateAiMoves(moves, level, kComputer);
        EXPECT_TRUE(moves.empty());
        EXPECT_EQ(errors.size(), 4u);
    }
}

TEST_F(AiSearchLog, AMoverOtherThanTheTwoPlayersIsALoggedErrorAndNoMove) {
    AiController ai;
    const Level level;
    const AiMove best = ai.getBestMove(level, 3);
    EXPECT_EQ(best.index, -1);
    EXPECT_EQ(best.score, 0);
    std::vector<AiMove> moves;
    ai.updateAiMoves(moves, level, 0);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace

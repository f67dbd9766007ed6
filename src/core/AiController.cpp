/*
 * Chooses the computer's cell in a three-in-a-row game on nine cells. A Level is first reduced to
 * two bit sets, which also rejects malformed boards. getMove then takes a winning cell, else
 * blocks the person's, else goes by difficulty: easy and medium draw at random from candidate
 * cells, while hard reads a table of minimax answers once the computer has a piece down. The table
 * is built on first need and constant afterwards. Its scores favour the computer when positive and
 * the person when negative.
 */
#include "core/AiController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/log.h"

namespace {

constexpr int kComputer = 2;
constexpr int kPerson = 1;
constexpr int kCellCount = 9;
constexpr int kPositionCount = 19683;  // 3^9 boards, most of them unreachable

// A board as two sets of cells, bit i standing for cell i.
struct Position {
    std::uint16_t x = 0;
    std::uint16_t o = 0;

    [[nodiscard]] std::uint16_t taken() const { return static_cast<std::uint16_t>(x | o); }
};

// Each mask is one winning line: 0x049 has bits 0, 3 and 6 set, so those three cells win together.
constexpr std::array<std::uint16_t, 8> kLineMasks{0x007, 0x038, 0x1c0, 0x049,
                                                  0x092, 0x124, 0x111, 0x054};
constexpr std::uint16_t kFullBoard = 0x1ff;

constexpr bool hasLine(std::uint16_t cells) {
    for (std::uint16_t line : kLineMasks) {
        // The whole mask must be present; two cells of a line leave the result unequal to it.
        if ((cells & line) == line) return true;
    }
    return false;
}

// What Level::getWinningPlayerIndex answers: X's line counts first.
constexpr int winnerOf(Position p) {
    if (hasLine(p.x)) return kPerson;
    if (hasLine(p.o)) return kComputer;
    return 0;
}

// The board's cells as a position; nothing for a board the rules are not written for.
std::optional<Position> positionOf(const Level& level, const char* operation) {
    if (level.cells.size() != static_cast<std::size_t>(kCellCount)) {
        engine::logError("AiController", std::string(operation) + ": the board has " +
                                             std::to_string(level.cells.size()) + " cells, not 9");
        return std::nullopt;
    }
    // Piece counts are not compared, so boards that turn-taking could never reach pass too; the
    // table covers them all.
    Position p;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int value = level.cells[static_cast<std::size_t>(cell)];
        const auto bit = static_cast<std::uint16_t>(1u << cell);
        if (value == kPerson) {
            p.x |= bit;
        } else if (value == kComputer) {
            p.o |= bit;
        } else if (value != 0) {
            engine::logError("AiController", std::string(operation) + ": cell " +
                                                 std::to_string(cell) + " holds " +
                                                 std::to_string(value) + ", not 0, 1 or 2");
            return std::nullopt;
        }
    }
    return p;
}

// The lowest free cell after which the board's winner is `player`, or -1.
int winningMoveOf(Position p, int player) {
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto bit = static_cast<std::uint16_t>(1u << cell);
        if ((p.taken() & bit) != 0) continue;
        Position after = p;
        if (player == kPerson) after.x |= bit;
        if (player == kComputer) after.o |= bit;
        if (winnerOf(after) == player) return cell;
    }
    return -1;
}

// Every board's minimax answer for either player to move, solved once by the same rules the
// search follows (scores without depth, ties to the lowest cell), so a move costs one look-up.
class SolvedPositions {
  public:
    SolvedPositions() {
        // A child's index is its parent's plus a piece's digit: from the highest index down, every
        // child is solved before its parents.
        for (int index = kPositionCount - 1; index >= 0; --index) {
            const Position p = decode(index);
            solve(index, p, kPerson);
            solve(index, p, kComputer);
        }
    }

    [[nodiscard]] AiMove at(Position p, int player) const {
        const Entry& e = entries_[slot(indexOf(p), player)];
        AiMove move(e.score);
        move.index = e.cell;
        return move;
    }

  private:
    struct Entry {
        std::int8_t score;
        std::int8_t cell;  // -1 on a finished board
    };

    static constexpr std::array<int, kCellCount> kPowers{1, 3, 9, 27, 81, 243, 729, 2187, 6561};
    // For a set of cells, the sum of their powers of three: the index of a board is
    // kTernary[x] + 2 * kTernary[o], each cell one base-3 digit holding its value.
    static constexpr std::array<int, 512> kTernary = [] {
        std::array<int, 512> sums{};
        for (std::size_t cells = 0; cells < sums.size(); ++cells) {
            for (std::size_t cell = 0; cell < kPowers.size(); ++cell) {
                // The shift binds tighter than the &, so this tests one bit. For cells = 5 (cells
                // 0 and 2) the sum is 1 + 9 = 10.
                if ((cells >> cell & 1) != 0) sums[cells] += kPowers[cell];
            }
        }
        return sums;
    }();

    // X on cell 0 and O on cell 1 give 1 + 2 * 3 = 7, and decode(7) reads the digits 1 and 2 back.
    // The two sets must not overlap, or a digit would reach 3 and name another board.
    static int indexOf(Position p) { return kTernary[p.x] + 2 * kTernary[p.o]; }
    static Position decode(int index) {
        Position p;
        for (int cell = 0; cell < kCellCount; ++cell, index /= 3) {
            const auto bit = static_cast<std::uint16_t>(1u << cell);
            if (index % 3 == kPerson) p.x |= bit;
            if (index % 3 == kComputer) p.o |= bit;
        }
        return p;
    }
    // Each board has two neighbouring entries, person to move first: board 7 uses slots 14 and 15.
    // Any player other than 2 lands on the person's entry, so public methods check the number
    // before looking up.
    static std::size_t slot(int index, int player) {
        return static_cast<std::size_t>(index) * 2 + (player == kComputer ? 1 : 0);
    }

    void solve(int index, Position p, int player) {
        Entry& e = entries_[slot(index, player)];
        e.cell = -1;
        const int winner = winnerOf(p);
        // A finished board scores the same whoever is to move, and its cell stays -1.
        if (winner != 0 || p.taken() == kFullBoard) {
            e.score = static_cast<std::int8_t>(winner == kComputer ? 100
                                               : winner == kPerson ? -100
                                                                   : 0);
            return;
        }
        const int next = player == kComputer ? kPerson : kComputer;
        // Starts beyond every real score, so the first free cell always replaces it. It is kept as
        // an int because this value would not fit the entry's 8 bits, while -100 to 100 does.
        int best = player == kComputer ? -100000 : 100000;
        for (int cell = 0; cell < kCellCount; ++cell) {
            if ((p.taken() >> cell & 1) != 0) continue;
            // Placing a piece turns a 0 digit into the player's number: the computer taking cell 2
            // of the empty board gives 0 + 2 * 9 = 18. The index only grows, so the child is
            // already solved.
            const int child = index + player * kPowers[static_cast<std::size_t>(cell)];
            const int score = entries_[slot(child, next)].score;
            // The computer maximises and the person minimises. The strict comparison keeps the
            // earlier cell when scores are equal.
            if (player == kComputer ? score > best : score < best) {
                best = score;
                e.cell = static_cast<std::int8_t>(cell);
            }
        }
        e.score = static_cast<std::int8_t>(best);
    }

    std::array<Entry, static_cast<std::size_t>(kPositionCount) * 2> entries_{};
};

const SolvedPositions& solved() {
    // Solving fills 39366 entries of two bytes each, a cost paid once, on the first call. Static
    // storage also keeps the table off the stack.
    static const SolvedPositions table;
    return table;
}

// One uniform draw from the process-wide generator picks an entry. An empty list (a position that
// play cannot produce) is logged and answered with -1 instead of dividing by zero.
int drawFrom(const std::vector<int>& candidates) {
    if (candidates.empty()) {
        engine::logError("AiController", "no candidate cell to choose from");
        return -1;
    }
    // lrand48 never returns a negative number, so the cast keeps its value.
    const auto r = static_cast<std::size_t>(lrand48());
    return candidates[r % candidates.size()];
}

bool isPlayer(int player) {
    return player == kPerson || player == kComputer;
}

}  // namespace

int AiController::getMove(Level level) {
    const auto p = positionOf(level, "getMove");
    if (!p) return -1;
    const int block = winningMoveOf(*p, kPerson);
    const int win = winningMoveOf(*p, kComputer);
    // Winning comes before blocking because it ends the game. It also comes before the table,
    // whose scores ignore depth: a slower forced win on a lower cell would tie with the immediate
    // one.
    if (win != -1) return win;
    if (block != -1) return block;
    // Any mode other than easy and medium counts as hard. Without a computer piece on the board
    // the call falls through to the random opening move.
    if (aiMode != core::EASY && aiMode != core::MEDIUM && p->o != 0) {
        return solved().at(*p, kComputer).index;  // what getMoveForHardModeAi plays, uncopied
    }
    return getMoveBasedOnAiDifficulty(level);
}

// Returns -1 both when no cell wins and when the board is rejected; only the latter is logged.
int AiController::getWinningMoveIndex(Level level, int player) {
    const auto p = positionOf(level, "getWinningMoveIndex");
    return p ? winningMoveOf(*p, player) : -1;
}

int AiController::getMoveBasedOnAiDifficulty(Level level) {
    switch (aiMode) {
        case core::MEDIUM:
            return getMoveForMediumModeAi(level);
        case core::EASY:
            return getMoveForEasyModeAi(level);
        default:
            return getMoveForHardModeAi(level);
    }
}

int AiController::getMoveForEasyModeAi(Level level) {
    return drawFrom(level.getAvailablePositions());
}

int AiController::getMoveForMediumModeAi(Level level) {
    if (level.getAiMovesInLevel().empty()) return getMoveForEasyModeAi(level);
    return drawFrom(getPossibleAiMovesInLevel(level));
}

int AiController::getMoveForHardModeAi(Level level) {
    if (level.getAiMovesInLevel().empty()) return getMoveForEasyModeAi(level);
    return getBestMove(level, kComputer).index;
}

// A cell found from several pieces, or by both look-ups, is added each time, so drawFrom picks it
// proportionally more often.
std::vector<int> AiController::getPossibleAiMovesInLevel(Level level) {
    std::vector<int> candidates;
    for (int piece : level.getAiMovesInLevel()) {
        for (int cell : level.getAvailablePositionsInRow(piece)) candidates.push_back(cell);
        for (int cell : level.getAvailablePositionInCollumn(piece)) candidates.push_back(cell);
    }
    return candidates;
}

AiMove AiController::getBestMove(Level level, int player) {
    const auto p = positionOf(level, "getBestMove");
    // A rejected board or player yields a default AiMove, while a finished board yields its score
    // with index -1.
    if (!p) return AiMove();
    if (!isPlayer(player)) {
        engine::logError("AiController",
                         "getBestMove: player " + std::to_string(player) + " is not 1 or 2");
        return AiMove();
    }
    return solved().at(*p, player);
}

// Appends one scored move per free cell, in ascending order, without clearing the list first. A
// rejected board or player leaves the list untouched.
void AiController::updateAiMoves(std::vector<AiMove>& moves, Level level, int player) {
    const auto p = positionOf(level, "updateAiMoves");
    if (!p) return;
    if (!isPlayer(player)) {
        engine::logError("AiController",
                         "updateAiMoves: player " + std::to_string(player) + " is not 1 or 2");
        return;
    }
    const int next = player == kComputer ? kPerson : kComputer;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto bit = static_cast<std::uint16_t>(1u << cell);
        if ((p->taken() & bit) != 0) continue;
        Position after = *p;
        if (player == kComputer) {
            after.o |= bit;
        } else {
            after.x |= bit;
        }
        // The piece is already placed, so the score is looked up with the other player to move.
        AiMove move(solved().at(after, next).score);
        move.index = cell;
        moves.push_back(move);
    }
}

// Returns a position in the list, not a cell; the cell is that entry's index field. Ties go to the
// earliest entry. An empty list also gives 0, so callers must check for it before indexing.
int AiController::getBestMoveFromAiMoves(std::vector<AiMove> moves, int player) {
    int best = 0;
    if (player == kComputer) {
        int bestScore = -100000;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (moves[i].score > bestScore) {
                bestScore = moves[i].score;
                best = static_cast<int>(i);
            }
        }
    } else {
        int bestScore = 100000;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (moves[i].score < bestScore) {
                bestScore = moves[i].score;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

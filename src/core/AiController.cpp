#include "core/AiController.h"

#include <cstddef>
#include <cstdlib>

#include "engine/log.h"

namespace {

constexpr int kComputer = 2;
constexpr int kPerson = 1;
constexpr int kCellCount = 9;

// One uniform draw from the process-wide generator picks an entry. An empty list (a position that
// play cannot produce) is logged and answered with -1 instead of dividing by zero.
int drawFrom(const std::vector<int>& candidates) {
    if (candidates.empty()) {
        engine::logError("AiController", "no candidate cell to choose from");
        return -1;
    }
    const auto r = static_cast<std::size_t>(lrand48());
    return candidates[r % candidates.size()];
}

std::size_t cellAt(int index) {
    return static_cast<std::size_t>(index);
}

}  // namespace

int AiController::getMove(Level level) {
    const int block = getWinningMoveIndex(level, kPerson);
    const int win = getWinningMoveIndex(level, kComputer);
    if (win != -1) return win;
    if (block != -1) return block;
    return getMoveBasedOnAiDifficulty(level);
}

int AiController::getWinningMoveIndex(Level level, int player) {
    for (int move : level.getAvailablePositions()) {
        level.cells[cellAt(move)] = player;
        if (level.getWinningPlayerIndex() == player) return move;
        level.cells[cellAt(move)] = 0;
    }
    return -1;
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

std::vector<int> AiController::getPossibleAiMovesInLevel(Level level) {
    std::vector<int> candidates;
    for (int piece : level.getAiMovesInLevel()) {
        for (int cell : level.getAvailablePositionsInRow(piece)) candidates.push_back(cell);
        for (int cell : level.getAvailablePositionInCollumn(piece)) candidates.push_back(cell);
    }
    return candidates;
}

AiMove AiController::getBestMove(Level level, int player) {
    const int winner = level.getWinningPlayerIndex();
    if (winner == kComputer) return AiMove(100);
    if (winner == kPerson) return AiMove(-100);
    if (level.checkForDraw()) return AiMove(0);

    std::vector<AiMove> moves;
    updateAiMoves(moves, level, player);
    return moves[cellAt(getBestMoveFromAiMoves(moves, player))];
}

void AiController::updateAiMoves(std::vector<AiMove>& moves, Level level, int player) {
    const int next = player == kComputer ? kPerson : kComputer;
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (level.cells[cellAt(cell)] != 0) continue;
        level.cells[cellAt(cell)] = player;
        AiMove move(getBestMove(level, next).score);
        move.index = cell;
        level.cells[cellAt(cell)] = 0;
        moves.push_back(move);
    }
}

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

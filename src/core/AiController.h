#pragma once
// The computer's move. The computer is player 2 (O), the person player 1 (X).
//
// Every difficulty takes an immediate win first, then blocks the person's immediate win; otherwise
// easy plays a random free cell, medium a random free cell in the rows and columns of its own
// pieces, hard the full minimax choice. Medium and hard play like easy while the computer has no
// piece. Random choices take one draw of the C library's process-wide lrand48 generator each; the
// controller never seeds it. Boards come by value: the caller's board is never changed.
//
// The minimax answers (value and chosen cell) of every board, for either player to move, are
// solved once, on the first search (about a millisecond), into a table shared by all controllers;
// a search afterwards is one look-up, the same answer the full tree gives. The searches take 3 by 3
// boards of 0, 1 and 2 with player 1 or 2 to move; anything else is logged as an error and answered
// with -1 (a cell) or AiMove() (no cell, score 0), and updateAiMoves appends nothing.
#include <vector>

#include "core/AiMove.h"
#include "core/GameTypes.h"
#include "core/Level.h"

class AiController {
  public:
    [[nodiscard]] core::AI_MODE getAiMode() const { return aiMode; }
    void setAiMode(core::AI_MODE mode) { aiMode = mode; }

    // The move for player 2. Precondition: the board has a free cell and no complete line.
    // With a board the rules are not written for: -1, logged.
    int getMove(Level level);
    // The lowest free cell that completes a line for `player`, or -1.
    int getWinningMoveIndex(Level level, int player);
    int getMoveBasedOnAiDifficulty(Level level);
    int getMoveForEasyModeAi(Level level);
    int getMoveForMediumModeAi(Level level);
    int getMoveForHardModeAi(Level level);
    // For each cell holding 2, ascending: the free cells of its row, then of its column. Duplicates
    // stay, so a cell near several O pieces is proportionally likelier.
    std::vector<int> getPossibleAiMovesInLevel(Level level);
    // The minimax value of `level` with `player` to move, and the chosen cell.
    AiMove getBestMove(Level level, int player);
    // Appends one scored candidate per free cell, ascending.
    void updateAiMoves(std::vector<AiMove>& moves, Level level, int player);
    // The position in `moves` of the highest score for player 2, the lowest for anyone else; ties
    // go to the earliest entry; 0 for an empty list.
    int getBestMoveFromAiMoves(std::vector<AiMove> moves, int player);

  private:
    core::AI_MODE aiMode = core::EASY;
};

#pragma once
// The turn flow of one game screen: the live board, whose turn it is, the end of each game and its
// result.
//
// It draws nothing and keeps no timers. Each step is announced synchronously through named events:
// the board posts EVENT_CELL_UPDATE, a turn change EVENT_ON_PLAYER_TURN_CHANGE, a request for the
// computer's (delayed) move EVENT_CALL_AI_UPDATE_WITH_DELAY, and the end of a game
// EVENT_TRIIGER_WIN_POPUP with "1", "2" or "0" (a draw), posted before the tallies change.
// Callers pass cells 0..8 that are free (isValidMove).
#include <vector>

#include "core/Level.h"

class GameManager {
  public:
    GameManager() = default;

    // Start of play on a new screen: the stored first move "O" lets the computer open at once (in
    // single player), anything else gives X the first turn.
    void init();
    // Plays `cell` for the player to move, unless the game is over.
    void updateGame(int cell);
    // One move and its consequences.
    void gameUpdateLoop(int cell);
    // Puts `player`'s piece on `cell`; for the computer the opponent picks the cell instead.
    void updatePlayerMove(int cell, int player);
    // 1 <-> 2 and EVENT_ON_PLAYER_TURN_CHANGE; any other value is left alone, silently.
    void changePlayerTurn();
    // True when the board is won or full; announces the result once per game.
    bool isGameComplete();
    // Records and announces the result (0 a draw), once per game.
    void onGameWin(int winner);
    // The computer's move, when it is its turn and the game is not over.
    void playAiMove();

    [[nodiscard]] int getCurrentPlayerIndex() const { return currentPlayerIndex; }
    // No event is posted.
    void setCurrentPlayerIndex(int player) { currentPlayerIndex = player; }
    [[nodiscard]] bool isValidMove(int cell) const;
    // Empties the board for the next game; the player to move stays (the winner opens).
    void resetLevelData();
    // Copies only the cells of `level`.
    void setLevelData(const Level& board) { level.cells = board.cells; }
    [[nodiscard]] Level getCurrentLevel() const { return level; }
    [[nodiscard]] int getWinningPlayerIndex() const { return level.getWinningPlayerIndex(); }
    [[nodiscard]] std::vector<int> getWinningCellIndexes() const {
        return level.getWinningCellIndexes();
    }

    // The turn lock: the game screen sets it when it accepts a touched move and clears it after the
    // piece has been drawn. The turn flow only clears it in init.
    bool turnInProgress = false;

  private:
    bool resultAnnounced = false;
    int currentPlayerIndex = 0;
    Level level;
};

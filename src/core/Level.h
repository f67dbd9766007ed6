#pragma once
// The noughts-and-crosses board as a value type: nine cells, the line and full-board rules, and the
// queries the computer opponent and the turn flow ask of a position.
//
// Cells hold 0 (empty), 1 (player one, X) or 2 (player two, O), row by row from the top-left
// (index = row * 3 + column). Copies are independent; the computer opponent searches on copies and
// writes their cells directly, so only updateLevelData announces a change (EVENT_CELL_UPDATE).
#include <vector>

class Level {
  public:
    // The 3 by 3 board, empty.
    Level();
    // width * height empty cells (none when the product is not positive). The rules below are
    // written for the 3 by 3 board only; nothing in the game makes another size.
    Level(int width, int height);

    // Writes `value` into cell `index` and announces it (updateCellImage). An index outside the
    // board is logged and ignored.
    void updateLevelData(int index, int value);
    // Posts EVENT_CELL_UPDATE with a std::string* holding `index` in decimal, synchronously.
    void updateCellImage(int index);
    // Every cell back to 0; nothing is posted.
    void resetLevelData();

    // 1 if player one has a line, else 2 if player two has one, else 0.
    [[nodiscard]] int getWinningPlayerIndex() const;
    // True when a row, column or diagonal of `cells` is all `player` (rows, columns, then
    // diagonals).
    [[nodiscard]] bool isLevelWinForIndex(const std::vector<int>& cells, int player) const;
    [[nodiscard]] std::vector<int> getHorizontalElemnts(int row,
                                                        const std::vector<int>& cells) const;
    [[nodiscard]] std::vector<int> getVerticalElemnts(int column,
                                                      const std::vector<int>& cells) const;
    // The main diagonal, then the anti-diagonal, each from the top row down.
    [[nodiscard]] std::vector<std::vector<int>> getAllDiagonalElements(
        const std::vector<int>& cells) const;
    // `line` itself when every element is `player`, else empty.
    [[nodiscard]] std::vector<int> getWinningVectorForPlayer(const std::vector<int>& line,
                                                             int player) const;
    // True when no cell is empty, with or without a line: test for a win first.
    [[nodiscard]] bool checkForDraw() const;
    // Free cells, ascending (refills the freePositions scratch list).
    std::vector<int> getAvailablePositions();
    // Free cells in the row / column of cell `cell` (a cell index, not a row number), ascending.
    std::vector<int> getAvailablePositionsInRow(int cell);
    std::vector<int> getAvailablePositionInCollumn(int cell);
    // Cells holding 2, ascending.
    [[nodiscard]] std::vector<int> getAiMovesInLevel() const;
    // The first complete line in the order top, middle, bottom row, left, middle, right column,
    // main diagonal, anti-diagonal (whoever owns it); empty when there is none.
    [[nodiscard]] std::vector<int> getWinningCellIndexes() const;
    [[nodiscard]] int getLevelWidth() const { return width; }
    [[nodiscard]] int getLevelHeight() const { return height; }

    // The position itself: a plain record, read and written by the computer opponent's search and
    // by the owners that copy cells between boards.
    std::vector<int> cells;
    int width;
    int height;
    // Scratch list of getAvailablePositions; meaningless between calls, but copied with the board.
    std::vector<int> freePositions;
};

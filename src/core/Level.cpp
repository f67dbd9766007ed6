/*
 * Holds a board as one row-major list of cells, 0 for free and otherwise a player's number, and
 * works out the winner, a full board and the free cells from it. updateLevelData announces its
 * change through an event, while resetLevelData clears the cells silently. Win detection builds
 * its lines from width, but the free-cell queries and getWinningCellIndexes are fixed to 3 by 3.
 */
#include "core/Level.h"

#include <array>
#include <cstddef>
#include <string>

#include "core/Events.h"
#include "engine/director.h"
#include "engine/log.h"

namespace {

constexpr int kCellCount = 9;  // the queries written for the 3 by 3 board

// A bad index throws std::out_of_range instead of reading past the end; a negative one becomes a
// huge size_t and throws as well.
int at(const std::vector<int>& cells, int index) {
    return cells.at(static_cast<std::size_t>(index));
}

}  // namespace

Level::Level() : Level(3, 3) {}

Level::Level(int columns, int rows) : width(columns), height(rows) {
    // With a zero or negative dimension the list stays empty. Both factors are widened first, so
    // the product is not computed in int.
    if (width > 0 && height > 0) {
        cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }
}

void Level::updateLevelData(int index, int value) {
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) {
        engine::logError("Level", "updateLevelData: cell " + std::to_string(index) +
                                      " is outside the board; ignored");
        return;
    }
    // Written before the event goes out, so a listener that looks at the board sees the new piece.
    // A taken cell is overwritten; callers check beforehand.
    cells[static_cast<std::size_t>(index)] = value;
    updateCellImage(index);
}

void Level::updateCellImage(int index) {
    std::string cell = std::to_string(index);
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(
        core::Events::EVENT_CELL_UPDATE, &cell);
}

void Level::resetLevelData() {
    for (int& cell : cells) cell = 0;
}

int Level::getWinningPlayerIndex() const {
    const std::vector<int> copy = cells;
    if (isLevelWinForIndex(copy, 1)) return 1;
    if (isLevelWinForIndex(copy, 2)) return 2;
    return 0;
}

// Width serves as the number of rows, columns and diagonal steps, so the board must be square; 3
// by 3 gives eight lines to test.
bool Level::isLevelWinForIndex(const std::vector<int>& board, int player) const {
    const int n = width;
    for (int row = 0; row < n; ++row) {
        if (!getWinningVectorForPlayer(getHorizontalElemnts(row, board), player).empty())
            return true;
    }
    for (int column = 0; column < n; ++column) {
        if (!getWinningVectorForPlayer(getVerticalElemnts(column, board), player).empty()) {
            return true;
        }
    }
    for (const std::vector<int>& diagonal : getAllDiagonalElements(board)) {
        if (!getWinningVectorForPlayer(diagonal, player).empty()) return true;
    }
    return false;
}

std::vector<int> Level::getHorizontalElemnts(int row, const std::vector<int>& board) const {
    std::vector<int> line;
    for (int column = 0; column < width; ++column) line.push_back(at(board, row * width + column));
    return line;
}

std::vector<int> Level::getVerticalElemnts(int column, const std::vector<int>& board) const {
    std::vector<int> line;
    for (int row = 0; row < width; ++row) line.push_back(at(board, column + row * width));
    return line;
}

std::vector<std::vector<int>> Level::getAllDiagonalElements(const std::vector<int>& board) const {
    std::vector<int> mainDiagonal;
    std::vector<int> anti;
    for (int i = 0; i < width; ++i) {
        mainDiagonal.push_back(at(board, i * width + i));
        // One step left per row: at width 3 the indexes are 2, 4 and 6.
        anti.push_back(at(board, i * width + width - 1 - i));
    }
    return {mainDiagonal, anti};
}

// Yields the whole line when each cell is the player's, otherwise an empty vector, which
// isLevelWinForIndex reads as no win.
std::vector<int> Level::getWinningVectorForPlayer(const std::vector<int>& line, int player) const {
    for (int cell : line) {
        if (cell != player) return {};
    }
    return line;
}

// Tests only for fullness, so a full board with a winner also gives true;
// GameManager::isGameComplete therefore asks for the winner first.
bool Level::checkForDraw() const {
    for (int cell : cells) {
        if (cell == 0) return false;
    }
    return true;
}

std::vector<int> Level::getAvailablePositions() {
    // The member list is rebuilt on each call, which is why this method and the two built on it
    // are not const.
    freePositions.clear();
    for (int index = 0; index < kCellCount; ++index) {
        if (at(cells, index) == 0) freePositions.push_back(index);
    }
    return freePositions;
}

std::vector<int> Level::getAvailablePositionsInRow(int cell) {
    const int row = cell / 3;
    std::vector<int> result;
    for (int free : getAvailablePositions()) {
        // For cell 5 the row is 1, so free cells 3 to 5 pass.
        if (3 * row <= free && free < 3 * (row + 1)) result.push_back(free);
    }
    return result;
}

std::vector<int> Level::getAvailablePositionInCollumn(int cell) {
    std::vector<int> result;
    for (int free : getAvailablePositions()) {
        if (free % 3 == cell % 3) result.push_back(free);
    }
    return result;
}

std::vector<int> Level::getAiMovesInLevel() const {
    std::vector<int> result;
    for (int index = 0; index < static_cast<int>(cells.size()); ++index) {
        if (at(cells, index) == 2) result.push_back(index);
    }
    return result;
}

std::vector<int> Level::getWinningCellIndexes() const {
    static constexpr std::array<std::array<int, 3>, 8> kLines{{
        {0, 1, 2},  // top row
        {3, 4, 5},  // middle row
        {6, 7, 8},  // bottom row
        {0, 3, 6},  // left column
        {1, 4, 7},  // middle column
        {2, 5, 8},  // right column
        {0, 4, 8},  // main diagonal
        {2, 4, 6},  // anti-diagonal
    }};
    // The first complete line in table order is the answer: with the top row and left column both
    // complete, it is 0, 1, 2.
    for (const auto& line : kLines) {
        const int first = at(cells, line[0]);
        // Without the test against 0, three free cells would count as a line.
        if (first != 0 && first == at(cells, line[1]) && first == at(cells, line[2])) {
            return {line[0], line[1], line[2]};
        }
    }
    return {};
}

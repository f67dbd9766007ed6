#pragma once
// Helpers of the game-screen suites: cell centres, the pieces on the board, a recorder of the
// frames on which named events were posted, and a board brought back as if from the pause menu.
#include <map>
#include <string>
#include <vector>

#include "core/GameStateManager.h"
#include "core/Level.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/sprite.h"
#include "gui/GameScene.h"
#include "screens_test_support.h"

namespace screentest {

// The centre of a cell in design points: columns at x 102, 237, 372, rows at y 533, 398, 263.
inline engine::Vec2 cellCentre(int cell) {
    return {102.0f + 135.0f * static_cast<float>(cell % 3),
            533.0f - 135.0f * static_cast<float>(cell / 3)};
}

// Frames on which each named event was posted (unbound listeners: they hear every post).
class EventFrames {
  public:
    EventFrames(engine::Director& director, std::initializer_list<const char*> names)
        : director_(director) {
        for (const char* name : names) {
            const std::string event = name;
            listeners_.push_back(director.getEventDispatcher().addCustomListener(
                event, [this, event](engine::CustomEvent*) {
                    frames_[event].push_back(director_.frameCount());
                }));
        }
    }
    ~EventFrames() {
        for (engine::CustomListener* listener : listeners_)
            director_.getEventDispatcher().removeListener(listener);
    }
    EventFrames(const EventFrames&) = delete;
    EventFrames& operator=(const EventFrames&) = delete;

    [[nodiscard]] std::vector<std::uint64_t> of(const std::string& name) const {
        const auto found = frames_.find(name);
        return found == frames_.end() ? std::vector<std::uint64_t>{} : found->second;
    }

  private:
    engine::Director& director_;
    std::vector<engine::CustomListener*> listeners_;
    std::map<std::string, std::vector<std::uint64_t>> frames_;
};

// Cell values as a board: "X" 1, "O" 2, anything else empty; nine characters, row by row.
inline Level boardOf(const std::string& cells) {
    Level level;
    for (std::size_t i = 0; i < 9 && i < cells.size(); ++i) {
        level.cells[i] = cells[i] == 'X' ? 1 : cells[i] == 'O' ? 2 : 0;
    }
    return level;
}

// Sets the game state up as the pause menu's resume leaves it.
inline void prepareResume(const std::string& cells, int playerToMove) {
    GameStateManager* state = GameStateManager::getInstance();
    state->setSavedLevel(boardOf(cells));
    state->setSavedPlayerIndex(playerToMove);
    state->restoreSavedLevel = true;
}

// The board's cells as nine characters ("X", "O", ".").
inline std::string cellsOf(const gui::GameScene& screen) {
    std::string text;
    for (int value : screen.getGameManager()->getCurrentLevel().cells)
        text += value == 1 ? 'X' : value == 2 ? 'O' : '.';
    return text;
}

// Sprites on the board drawn in `frame` (pieces end on "iconX_4.png" / "iconO_4.png").
inline int piecesShowing(const gui::GameScene& screen, const std::string& frame) {
    int count = 0;
    for (const engine::Sprite* sprite : screen.getPlacedSprites()) {
        if (sprite->getSpriteFrame() != nullptr && sprite->getSpriteFrame()->name() == frame)
            ++count;
    }
    return count;
}

}  // namespace screentest

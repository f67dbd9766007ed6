#include "core/GameManager.h"

#include <cstddef>
#include <string>

#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GameStateManager.h"
#include "engine/director.h"

namespace {

bool againstComputer() {
    return GameStateManager::getInstance()->getCurrentGameMode() == core::SINGLE_PLAYER;
}

}  // namespace

void GameManager::init() {
    turnInProgress = false;
    // Cleared before the opening check, never after it: a result announced here (a restored board
    // that is already over, or one the computer's opening move ends) must stay announced, or the
    // next end test would post it and count it in the tallies a second time.
    resultAnnounced = false;
    currentPlayerIndex = GameStateManager::getInstance()->getFirstMove() == "O" ? 2 : 1;
    if (againstComputer() && currentPlayerIndex == 2 && !isGameComplete()) gameUpdateLoop(0);
}

void GameManager::updateGame(int cell) {
    if (!isGameComplete()) gameUpdateLoop(cell);
}

void GameManager::gameUpdateLoop(int cell) {
    updatePlayerMove(cell, currentPlayerIndex);
    changePlayerTurn();
    if (isGameComplete()) return;
    if (againstComputer() && currentPlayerIndex == 2) {
        core::EventUtils::dispatchEvent(core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY);
    }
}

void GameManager::updatePlayerMove(int cell, int player) {
    if (player == 2 && againstComputer()) {
        AiController opponent = GameStateManager::getInstance()->getAiController();
        level.updateLevelData(opponent.getMove(level), 2);
    } else {
        level.updateLevelData(cell, player);
    }
}

void GameManager::changePlayerTurn() {
    if (currentPlayerIndex == 2) {
        currentPlayerIndex = 1;
    } else if (currentPlayerIndex == 1) {
        currentPlayerIndex = 2;
    } else {
        return;
    }
    core::EventUtils::dispatchEvent(core::Events::EVENT_ON_PLAYER_TURN_CHANGE);
}

bool GameManager::isGameComplete() {
    const int winner = level.getWinningPlayerIndex();
    if (winner == 2 || winner == 1) {
        onGameWin(winner);
        return true;
    }
    if (level.checkForDraw()) {
        onGameWin(0);
        return true;
    }
    return false;
}

void GameManager::onGameWin(int winner) {
    if (resultAnnounced) return;
    resultAnnounced = true;

    if (winner == 1 || winner == 2) currentPlayerIndex = winner;
    // Listeners run inside this dispatch and still see the tallies of before this game.
    std::string result = std::to_string(winner);
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(
        core::Events::EVENT_TRIIGER_WIN_POPUP, &result);

    GameStateManager* state = GameStateManager::getInstance();
    if (winner == 1) {
        state->setPlayerOneWins(state->getPlayerOneWins() + 1);
    } else if (winner == 2) {
        state->setPlayerTwoWins(state->getPlayerTwoWins() + 1);
    } else {
        state->setNumberOfTies(state->getNumberOfTies() + 1);
    }
}

void GameManager::playAiMove() {
    if (currentPlayerIndex != 1 && !isGameComplete()) gameUpdateLoop(0);
}

bool GameManager::isValidMove(int cell) const {
    if (cell < 0 || static_cast<std::size_t>(cell) >= level.cells.size()) return false;
    return level.cells[static_cast<std::size_t>(cell)] == 0;
}

void GameManager::resetLevelData() {
    level.resetLevelData();
    resultAnnounced = false;
}

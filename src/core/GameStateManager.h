#pragma once
// The process-wide game state: mode, difficulty, theme, tallies, player names, who opens, the sound
// switch and a saved board.
//
// Persistent values change in memory at once and reach the key-value store only through saveData
// (the application calls it when it goes to the background), except the difficulty, which setAiMode
// writes at once. loadData reads the store once at start; it sets the difficulty to EASY and does
// not read the stored one back. The sound switch and the theme are mirrored into the sound player.
#include <string>

#include "core/AiController.h"
#include "core/GameTypes.h"
#include "core/Level.h"

namespace engine {
class KeyValueStore;
}

class GameStateManager {
  public:
    // Made on first use (which also makes the sound player and gives it the chalk theme).
    static GameStateManager* getInstance();

    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;

    void loadData();
    void saveData();

    [[nodiscard]] core::GAME_MODE getCurrentGameMode() const { return currentGameMode; }
    void setCurrentGameMode(core::GAME_MODE mode) { currentGameMode = mode; }

    // A copy: the turn flow asks the copy for a move.
    [[nodiscard]] AiController getAiController() const { return aiController; }
    [[nodiscard]] core::AI_MODE getAiMode() const { return aiController.getAiMode(); }
    // Also writes the difficulty to the store at once, as an integer.
    void setAiMode(core::AI_MODE mode);

    [[nodiscard]] core::THEME_TYPE getCurrentThemeType() const { return currentThemeType; }
    // Also sets the sound player's theme.
    void setCurrentThemeType(core::THEME_TYPE theme);

    [[nodiscard]] bool isSFXEnabled() const { return sfxEnabled; }
    // Also sets the sound player's switch; the store sees it at the next saveData.
    void setSfxEnabled(bool enabled);

    [[nodiscard]] int getPlayerOneWins() const { return playerOneWins; }
    void setPlayerOneWins(int wins) { playerOneWins = wins; }
    [[nodiscard]] int getPlayerTwoWins() const { return playerTwoWins; }
    void setPlayerTwoWins(int wins) { playerTwoWins = wins; }
    [[nodiscard]] int getNumberOfTies() const { return numberOfTies; }
    void setNumberOfTies(int ties) { numberOfTies = ties; }
    // The three tallies back to 0; nothing else changes.
    void resetWins();

    [[nodiscard]] Level getSavedLevel() const { return savedLevel; }
    // Copies only the cells of `level`.
    void setSavedLevel(const Level& level) { savedLevel.cells = level.cells; }
    // Who was to move on the saved board (1 or 2; 0 when no board was saved with its player), so a
    // resumed game goes on with the same player. Memory only, like the board.
    [[nodiscard]] int getSavedPlayerIndex() const { return savedPlayerIndex; }
    void setSavedPlayerIndex(int player) { savedPlayerIndex = player; }

    [[nodiscard]] const std::string& getFirstMove() const { return firstMove; }
    void setFirstMove(const std::string& move) { firstMove = move; }
    [[nodiscard]] const std::string& getPlayerOneName() const { return playerOneName; }
    void setPlayerOneName(const std::string& name) { playerOneName = name; }
    [[nodiscard]] const std::string& getPlayerTwoName() const { return playerTwoName; }
    void setPlayerTwoName(const std::string& name) { playerTwoName = name; }

    // The next game screen puts savedLevel onto its board (and clears this). Read and written by
    // the screens directly.
    bool restoreSavedLevel = false;

  private:
    GameStateManager();
    // The process-wide store, looked up on every use so a store replaced after start (a --config
    // option, tests) is the one read and written.
    static engine::KeyValueStore& store();

    Level savedLevel;
    int savedPlayerIndex = 0;
    bool sfxEnabled = true;
    int playerOneWins = 0;
    int playerTwoWins = 0;
    int numberOfTies = 0;
    std::string playerOneName;
    std::string playerTwoName;
    std::string firstMove;
    AiController aiController;
    core::GAME_MODE currentGameMode = core::SINGLE_PLAYER;
    core::THEME_TYPE currentThemeType = core::CHALK;
};

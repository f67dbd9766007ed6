/*
 * Keeps the settings in one object made on first use, moves them between memory and the key-value
 * store, and passes the sound switch and theme on to the sound player. loadData and saveData share
 * their keys, so a key changed in one must change in the other. loadData has to run before
 * saveData, or names still empty from construction would replace the stored ones.
 */
#include "core/GameStateManager.h"

#include "core/Keys.h"
#include "engine/key_value_store.h"
#include "sound/SoundUtils.h"

GameStateManager* GameStateManager::getInstance() {
    static GameStateManager* instance = new GameStateManager();  // lives until the process ends
    return instance;
}

GameStateManager::GameStateManager() {
    // Repeats the default of currentThemeType, because a member initialiser does not reach the
    // sound player.
    SoundUtils::getInstance()->setThemeType(core::CHALK);
}

engine::KeyValueStore& GameStateManager::store() {
    return *engine::KeyValueStore::getInstance();
}

void GameStateManager::loadData() {
    sfxEnabled = store().getBool(core::Keys::KEY_SFX, true);
    SoundUtils::getInstance()->setEnabled(sfxEnabled);
    // The stored difficulty is deliberately not read back: every start is easy.
    aiController.setAiMode(core::EASY);
    playerOneName = store().getString(core::Keys::KEY_PLAYER_ONE_NAME, "Player 1");
    playerTwoName = store().getString(core::Keys::KEY_PLAYER_TWO_NAME, "Player 2");
    // "O" makes GameManager::init start with player 2; other text, such as "X", starts with player
    // 1.
    firstMove = store().getString(core::Keys::KEY_FIRST_MOVE, "X");
}

void GameStateManager::saveData() {
    engine::KeyValueStore& settings = store();
    settings.setBool(core::Keys::KEY_SFX, sfxEnabled);
    settings.setInt(core::Keys::KEY_AI_MODE, aiController.getAiMode());
    settings.setString(core::Keys::KEY_PLAYER_ONE_NAME, playerOneName);
    settings.setString(core::Keys::KEY_PLAYER_TWO_NAME, playerTwoName);
    settings.setString(core::Keys::KEY_FIRST_MOVE, firstMove);
}

void GameStateManager::setAiMode(core::AI_MODE mode) {
    aiController.setAiMode(mode);
    store().setInt(core::Keys::KEY_AI_MODE, mode);
}

void GameStateManager::setCurrentThemeType(core::THEME_TYPE theme) {
    currentThemeType = theme;
    SoundUtils::getInstance()->setThemeType(theme);
}

void GameStateManager::setSfxEnabled(bool enabled) {
    sfxEnabled = enabled;
    SoundUtils::getInstance()->setEnabled(enabled);
}

void GameStateManager::resetWins() {
    playerOneWins = 0;
    playerTwoWins = 0;
    numberOfTies = 0;
}

// The game state against a real settings file: what a start reads, what saveData writes, and what
// only lives in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameStateManager.h"
#include "core/Keys.h"
#include "core_test_support.h"
#include "engine/key_value_store.h"
#include "sound/SoundUtils.h"

namespace {

// GameStateManager is reached through getInstance, so one object lives through a whole test.
// restart replaces only the settings store and leaves the values in that object as they were. A
// test that wants to prove a value came from the file therefore first sets a different one in
// memory, then calls loadData.
class GameState : public coretest::CoreTest {
  protected:
    // loadData is not called here, so that each test can first put a file in place or go without
    // loading.
    void SetUp() override {
        CoreTest::SetUp();
        state = GameStateManager::getInstance();
    }
    // What the next launch sees: the settings file read afresh.
    void restart() { engine::KeyValueStore::resetInstance(settingsFile()); }
    // The file itself, read by a store of its own.
    [[nodiscard]] engine::KeyValueStore onDisk() const {
        // A fresh store has to get its values from the file, so a value held only in the shared
        // store's memory would not be found here.
        return engine::KeyValueStore(settingsFile());
    }

    // The settings file as the next launch reads it: the whole JSON document, or null when absent.
    [[nodiscard]] nlohmann::json fileDocument() const {
        // An absent file becomes JSON null, which equals no object. A file that is present but
        // malformed makes parse throw, and that fails the calling test.
        std::ifstream in(settingsFile());
        if (!in) return nullptr;
        return nlohmann::json::parse(in);
    }
    // Binary mode keeps the bytes untranslated. A file that can't be opened gives an empty string,
    // so before and after can still be compared.
    [[nodiscard]] std::string fileBytes() const {
        std::ifstream in(settingsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    GameStateManager* state = nullptr;
};

TEST_F(GameState, FirstLaunchOnAnEmptyStoreGivesTheDefaults) {
    state->loadData();
    EXPECT_TRUE(state->isSFXEnabled());
    EXPECT_TRUE(SoundUtils::getInstance()->isEnabled());
    EXPECT_EQ(state->getPlayerOneName(), "Player 1");
    EXPECT_EQ(state->getPlayerTwoName(), "Player 2");
    EXPECT_EQ(state->getFirstMove(), "X");
    EXPECT_EQ(state->getAiMode(), core::EASY);
    EXPECT_EQ(state->getCurrentThemeType(), core::CHALK);
    EXPECT_EQ(state->getCurrentGameMode(), core::SINGLE_PLAYER);
    EXPECT_EQ(state->getPlayerOneWins(), 0);
    EXPECT_EQ(state->getPlayerTwoWins(), 0);
    EXPECT_EQ(state->getNumberOfTies(), 0);
    EXPECT_FALSE(state->restoreSavedLevel);
    EXPECT_EQ(state->getSavedLevel().cells, std::vector<int>(9, 0));
    // The defaults come from the fallbacks of the read; loading must not write them into the
    // store.
    EXPECT_FALSE(engine::KeyValueStore::getInstance()->contains(core::Keys::KEY_SFX));
}

TEST_F(GameState, HardIsStoredAsTwoAtOnceAndAfterSaveYetTheNextStartIsEasy) {
    state->loadData();
    state->setAiMode(core::HARD);
    // The fallback -1 is no stored difficulty, so a missing key can't pass for a written one.
    EXPECT_EQ(onDisk().getInt(core::Keys::KEY_AI_MODE, -1), 2) << "written when set";
    state->saveData();
    EXPECT_EQ(onDisk().getInt(core::Keys::KEY_AI_MODE, -1), 2);

    restart();
    // The state still holds HARD from before the restart. EASY afterwards shows that loadData sets
    // the difficulty itself, in the controller too.
    state->loadData();
    EXPECT_EQ(state->getAiMode(), core::EASY);
    EXPECT_EQ(state->getAiController().getAiMode(), core::EASY);
    EXPECT_EQ(onDisk().getInt(core::Keys::KEY_AI_MODE, -1), 2) << "loading does not rewrite it";
}

TEST_F(GameState, TheSoundSwitchReachesTheStoreOnlyThroughSaveData) {
    state->loadData();
    // The switch reaches the sound player at once, while the file has to wait for saveData.
    state->setSfxEnabled(false);
    EXPECT_FALSE(SoundUtils::getInstance()->isEnabled());
    EXPECT_FALSE(onDisk().contains(core::Keys::KEY_SFX));

    restart();  // no background in between
    state->loadData();
    EXPECT_TRUE(state->isSFXEnabled());
    EXPECT_TRUE(SoundUtils::getInstance()->isEnabled());

    state->setSfxEnabled(false);
    state->saveData();
    // The fallback is the opposite of the expected value, so this fails if the key was never
    // written.
    EXPECT_FALSE(onDisk().getBool(core::Keys::KEY_SFX, true));
    restart();
    // Memory is turned to true first, so the false seen after loadData can only come from the
    // file.
    state->setSfxEnabled(true);
    state->loadData();
    EXPECT_FALSE(state->isSFXEnabled());
    EXPECT_FALSE(SoundUtils::getInstance()->isEnabled());
}

TEST_F(GameState, NamesAndTheFirstMoveSurviveARestartThroughSaveData) {
    state->loadData();
    state->setPlayerOneName("Ana");
    state->setPlayerTwoName("Bruno");
    state->setFirstMove("O");
    EXPECT_FALSE(onDisk().contains(core::Keys::KEY_FIRST_MOVE));
    state->saveData();
    restart();
    state->setFirstMove("X");
    state->loadData();
    EXPECT_EQ(state->getPlayerOneName(), "Ana");
    EXPECT_EQ(state->getPlayerTwoName(), "Bruno");
    EXPECT_EQ(state->getFirstMove(), "O");
}

TEST_F(GameState, SaveDataWritesEveryStoredKeyWithItsType) {
    // Nothing is changed between load and save: saveData writes values that are still at their
    // defaults as well.
    state->loadData();
    state->saveData();
    const engine::KeyValueStore file = onDisk();
    EXPECT_TRUE(file.getBool(core::Keys::KEY_SFX, false));
    EXPECT_EQ(file.getInt(core::Keys::KEY_AI_MODE, -1), 0);
    EXPECT_EQ(file.getString(core::Keys::KEY_PLAYER_ONE_NAME), "Player 1");
    EXPECT_EQ(file.getString(core::Keys::KEY_PLAYER_TWO_NAME), "Player 2");
    EXPECT_EQ(file.getString(core::Keys::KEY_FIRST_MOVE), "X");
}

// The stored keys are a file format read by later launches: the literal texts and value types
// matter, not only the constants' agreement with themselves.
TEST_F(GameState, TheSettingsFileHoldsExactlyTheFiveKeysWithTheirTypes) {
    state->loadData();
    state->setSfxEnabled(false);
    state->setPlayerOneName("Ana");
    state->setFirstMove("O");
    state->setAiMode(core::HARD);
    // The whole document is compared, so one extra key fails the test. The inner braces make a key
    // and value pair, the outer ones an object.
    EXPECT_EQ(fileDocument(), (nlohmann::json{{"KEY_AI_MODE", 2}}))
        << "only the difficulty is written before saveData";

    state->saveData();
    // Key order doesn't matter in this comparison but the JSON type does: a sound switch stored as
    // 0 would not equal false.
    EXPECT_EQ(fileDocument(), (nlohmann::json{{"KEY_SFX", false},
                                              {"KEY_AI_MODE", 2},
                                              {"KEY_PLAYER_ONE_NAME", "Ana"},
                                              {"KEY_PLAYER_TWO_NAME", "Player 2"},
                                              {"KEY_FIRST_MOVE", "O"}}));
}

TEST_F(GameState, LoadingReadsTheStoredTextsUnderTheirLiteralKeys) {
    {
        // The block ends this store before restart opens the same file, so two stores never work
        // on it at once.
        engine::KeyValueStore file(settingsFile());
        file.setBool("KEY_SFX", false);
        // 1 differs from the 0 that saveData writes for easy, so a difficulty read back from the
        // file would show below.
        file.setInt("KEY_AI_MODE", 1);
        file.setString("KEY_PLAYER_ONE_NAME", "Carla");
        file.setString("KEY_PLAYER_TWO_NAME", "Dario");
        file.setString("KEY_FIRST_MOVE", "O");
    }
    restart();
    // Taken after restart, so the comparison at the end covers loadData alone.
    const std::string before = fileBytes();
    state->loadData();
    EXPECT_FALSE(state->isSFXEnabled());
    EXPECT_FALSE(SoundUtils::getInstance()->isEnabled());
    EXPECT_EQ(state->getAiMode(), core::EASY) << "the stored difficulty is never read back";
    EXPECT_EQ(state->getPlayerOneName(), "Carla");
    EXPECT_EQ(state->getPlayerTwoName(), "Dario");
    EXPECT_EQ(state->getFirstMove(), "O");
    EXPECT_EQ(fileBytes(), before) << "loading writes nothing";
}

TEST_F(GameState, MemoryOnlyValuesAreNotStored) {
    state->loadData();
    state->setCurrentThemeType(core::NEON);
    state->setCurrentGameMode(core::TWO_PLAYER);
    state->setPlayerOneWins(3);
    state->saveData();
    const engine::KeyValueStore file = onDisk();
    // This rules out three particular names; the comparison of the whole document in the five-key
    // test rules out any other.
    for (const char* key : {"KEY_THEME", "KEY_GAME_MODE", "KEY_PLAYER_ONE_WINS"}) {
        EXPECT_FALSE(file.contains(key)) << key;
    }
}

TEST_F(GameState, ResetWinsZeroesTheTalliesAndTouchesNothingElse) {
    state->loadData();
    // Three different tallies, none of them zero, so each one has to be cleared for the test to
    // pass.
    state->setPlayerOneWins(3);
    state->setPlayerTwoWins(5);
    state->setNumberOfTies(7);
    // These settings are moved off their defaults, so a reset that simply loaded the defaults
    // again would be caught.
    state->setAiMode(core::MEDIUM);
    state->setCurrentGameMode(core::ONLINE);
    state->setCurrentThemeType(core::NEON);
    state->setSfxEnabled(false);
    state->setFirstMove("O");
    state->restoreSavedLevel = true;
    Level saved;
    saved.cells[2] = 1;
    state->setSavedLevel(saved);

    state->setPlayerTwoName("Bruno");
    // setAiMode has already written the file by now, so there is real content to compare.
    const std::string storedBefore = fileBytes();

    state->resetWins();
    EXPECT_EQ(fileBytes(), storedBefore) << "the store is not written";
    EXPECT_EQ(state->getPlayerTwoName(), "Bruno");
    EXPECT_EQ(state->getPlayerOneWins(), 0);
    EXPECT_EQ(state->getPlayerTwoWins(), 0);
    EXPECT_EQ(state->getNumberOfTies(), 0);
    EXPECT_EQ(state->getAiMode(), core::MEDIUM);
    EXPECT_EQ(state->getCurrentGameMode(), core::ONLINE);
    EXPECT_EQ(state->getCurrentThemeType(), core::NEON);
    EXPECT_FALSE(state->isSFXEnabled());
    EXPECT_EQ(state->getFirstMove(), "O");
    EXPECT_EQ(state->getPlayerOneName(), "Player 1");
    EXPECT_TRUE(state->restoreSavedLevel);
    EXPECT_EQ(state->getSavedLevel().cells[2], 1);
}

TEST_F(GameState, TheSavedBoardKeepsItsCells) {
    Level board;
    // Cell 4 is the centre: cells run row by row, three to a row, so index 4 is row 1, column 1.
    board.cells[4] = 1;
    state->setSavedLevel(board);
    const Level saved = state->getSavedLevel();
    EXPECT_EQ(saved.cells, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(saved.getLevelWidth(), 3);
    EXPECT_EQ(saved.getLevelHeight(), 3);
}

TEST_F(GameState, TheThemeIsMirroredIntoTheSoundPlayer) {
    // The sound player keeps the theme as a plain number. Going to NEON first makes the later 0 a
    // real change and not just a starting value.
    state->setCurrentThemeType(core::NEON);
    EXPECT_EQ(SoundUtils::getInstance()->getThemeType(), 1);
    state->setCurrentThemeType(core::CHALK);
    EXPECT_EQ(SoundUtils::getInstance()->getThemeType(), 0);
}

TEST_F(GameState, ACopyOfTheControllerKeepsTheDifficultyItWasTakenWith) {
    state->setAiMode(core::MEDIUM);
    // This is a snapshot. Code that keeps such a copy must fetch the controller again after
    // setAiMode, or it goes on with the old difficulty.
    const AiController before = state->getAiController();
    state->setAiMode(core::HARD);
    EXPECT_EQ(before.getAiMode(), core::MEDIUM);
    EXPECT_EQ(state->getAiController().getAiMode(), core::HARD);
}

TEST_F(GameState, ACorruptSettingsFileGivesTheDefaults) {
    {
        std::FILE* file = std::fopen(settingsFile().c_str(), "w");
        // A failed open must stop the test here, since fputs and fclose need a valid file.
        ASSERT_NE(file, nullptr);
        std::fputs("{ not json", file);
        // Closing flushes the text, so the restart below reads the broken content and not an empty
        // file.
        std::fclose(file);
    }
    restart();
    // The unreadable file must not surface as an exception from restart or loadData; every read
    // falls back as on a first launch.
    state->loadData();
    EXPECT_TRUE(state->isSFXEnabled());
    EXPECT_EQ(state->getPlayerOneName(), "Player 1");
    EXPECT_EQ(state->getFirstMove(), "X");
}

}  // namespace

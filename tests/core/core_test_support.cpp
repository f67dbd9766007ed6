/*
 * Gives each core test its own surroundings and takes them down again. SetUp builds a headless
 * director with a running scene, points the settings store at a scratch file and resets the
 * game-state singleton. The store has to be redirected first, because the reset writes to it.
 */
#include "core_test_support.h"

#include <unistd.h>

#include <cstdlib>

#include "sound/SoundUtils.h"

namespace coretest {

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trelline-core-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void resetGameState() {
    GameStateManager* state = GameStateManager::getInstance();
    state->restoreSavedLevel = false;
    state->setSavedLevel(Level());
    state->setSfxEnabled(true);
    state->resetWins();
    state->setPlayerOneName("");
    state->setPlayerTwoName("");
    state->setFirstMove("");
    state->setAiMode(core::EASY);
    state->setCurrentGameMode(core::SINGLE_PLAYER);
    state->setCurrentThemeType(core::CHALK);
}

void CoreTest::SetUp() {
    auto headless = std::make_unique<engine::HeadlessBackend>();
    // Taken before the move below empties the unique_ptr.
    backend = headless.get();
    director = std::make_unique<engine::Director>(std::move(headless));
    scene = engine::Scene::create();
    director->runWithScene(scene);
    director->stepFrames(1);

    // Never the user's settings: a fresh, empty file for every test. resetGameState writes the
    // difficulty, so the store is emptied again afterwards.
    engine::KeyValueStore::resetInstance(settingsFile());
    resetGameState();
    std::filesystem::remove(settingsFile());
    engine::KeyValueStore::resetInstance(settingsFile());
    audio().clear();
}

void CoreTest::TearDown() {
    director.reset();
    engine::KeyValueStore::resetInstance(scratch.path() / "after-test.json");
}

EventRecorder* CoreTest::addRecorder() {
    EventRecorder* recorder = EventRecorder::create();
    scene->addChild(recorder);
    recorder->initListeners(recorder);
    return recorder;
}

}  // namespace coretest

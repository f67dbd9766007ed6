/*
 * Gives each screen test a fresh headless game and the means to drive it. SetUp builds the
 * director around a recording backend, points the settings store at a scratch folder and resets
 * the singletons and globals that outlive a test; TearDown destroys the director before moving the
 * store off the settings file. Input helpers hand an event to the backend and then run one frame,
 * so its effect can be checked as soon as they return. Lookups walk the tree from the running
 * scene.
 */
#include "screens_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "NetworkManager.h"
#include "core/GameStateManager.h"
#include "engine/file_utils.h"
#include "engine/key_value_store.h"
#include "gui/GameScene.h"
#include "platform/HostBridge.h"

namespace screentest {

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trelline-screens-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the real
    // path is known only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

int framesIn(double seconds) {
    // Rounding matters for fractions: 0.33 s is 19.8 frames and gives 20, where truncation would
    // give 19.
    return static_cast<int>(std::lround(seconds * 60.0));
}

void resetProcessState() {
    GameStateManager* state = GameStateManager::getInstance();
    state->restoreSavedLevel = false;
    state->setSavedLevel(Level());
    state->setSavedPlayerIndex(0);
    state->setSfxEnabled(true);
    state->resetWins();
    state->setPlayerOneName("Player 1");
    state->setPlayerTwoName("Player 2");
    state->setFirstMove("X");
    state->setAiMode(core::EASY);
    state->setCurrentGameMode(core::SINGLE_PLAYER);
    state->setCurrentThemeType(core::CHALK);

    NetworkManager* network = NetworkManager::getInstance();
    network->roomCreated = false;
    network->matchReady = false;
    network->connected = false;

    isMultiplayer = false;
    multiplayerPlayerIndex = 0;
    isUpdateRecieved = false;
    recievedUpdateData = 0;
    shouldReconnect = false;
}

// The last argument of setenv is 0, so an address already set in the environment is kept.
void ScreenTest::SetUp() {
    // Port 9 on loopback: nothing listens there, so a connect fails at once.
    setenv("TRELLINE_SERVER_URL", "ws://127.0.0.1:9", 0);
    engine::setDeviceLanguageOverride("en");
    engine::FileUtils::getInstance()->setSearchPaths({"res", "data"});

    auto headless = std::make_unique<engine::HeadlessBackend>();
    // The raw pointer is taken before the move; it is valid only while the director lives.
    backend = headless.get();
    director = std::make_unique<engine::Director>(std::move(headless));
    director->createView(engine::WindowSpec{"Trelline", 480, 800, 1.0f});

    engine::KeyValueStore::resetInstance(settingsFile());
    resetProcessState();
    // Anything the resets wrote to the file is dropped here, and the store is then reopened
    // without it.
    std::filesystem::remove(settingsFile());
    engine::KeyValueStore::resetInstance(settingsFile());
    clearAudio();
}

void ScreenTest::TearDown() {
    director.reset();
    engine::KeyValueStore::resetInstance(scratch.path() / "after-test.json");
}

void ScreenTest::tap(engine::Vec2 point) {
    backend->tap(point);
    step(1);
}

void ScreenTest::tapNode(const engine::Node* node) {
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(node, nullptr);
    const engine::Size size = node->getContentSize();
    const engine::Vec2 anchor = node->getAnchorPoint();
    // With a centred anchor, a 100 x 60 button is tapped at local (50, 30).
    tap(node->convertToWorldSpace({size.width * anchor.x, size.height * anchor.y}));
}

void ScreenTest::backKey() {
    key(engine::KeyCode::Back);
}

void ScreenTest::key(engine::KeyCode code) {
    backend->keyReleased(code);
    step(1);
}

engine::Node* ScreenTest::runningScene() const {
    return director->getRunningScene();
}

engine::Node* ScreenTest::findByName(const std::string& name) const {
    // A node is checked before its children, so the outermost match on a branch wins when names
    // repeat.
    struct Walk {
        static engine::Node* under(engine::Node* node, const std::string& wanted) {
            if (node == nullptr) return nullptr;
            if (node->getName() == wanted) return node;
            for (engine::Node* child : node->getChildren()) {
                if (engine::Node* match = under(child, wanted)) return match;
            }
            return nullptr;
        }
    };
    return Walk::under(runningScene(), name);
}

gui::GameScene* ScreenTest::gameScene() const {
    return find<gui::GameScene>();
}

gui::GameScene* ScreenTest::startGameScene(int mode) {
    director->runWithScene(gui::GameScene::createScene(static_cast<core::GAME_MODE>(mode)));
    step(1);
    return gameScene();
}

std::vector<std::string> ScreenTest::playedEffects() const {
    std::vector<std::string> files;
    for (const auto& call : backend->recordingAudio().calls()) {
        if (call.kind == engine::RecordingAudio::Call::Kind::Play) files.push_back(call.file);
    }
    return files;
}

}  // namespace screentest

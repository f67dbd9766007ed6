#pragma once
// What the game-core suites share: a headless director per test, a scratch folder, the game state
// brought back to its start values through its own operations, and a node that records every named
// event the game can post.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/Events.h"
#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/headless_backend.h"
#include "engine/key_value_store.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace coretest {

// Names parameterised cases after their `name` field.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& param) const {
        return param.param.name;
    }
};

inline const std::array<const char*, 24> kAllEventNames = {
    core::Events::EVENT_CELL_UPDATE,
    core::Events::EVENT_CREATE_ONLINE_GAME,
    core::Events::EVENT_ONLINE_OPPONENT_DISCONNECTED,
    core::Events::EVENT_ONLINE_PLAYER_DISCONNECTED,
    core::Events::EVENT_REMOVE_LOADING_IMAGE,
    core::Events::EVENT_UPDATE_ONLINE_OPPONENT_GAME,
    core::Events::EVENT_UPDATE_AI_MODE,
    core::Events::EVENT_RESET_BOARD,
    core::Events::EVENT_TRIIGER_WIN_POPUP,
    core::Events::EVENT_ON_PLAYER_TURN_CHANGE,
    core::Events::EVENT_REMOVE_WIN_POPUP,
    core::Events::EVENT_DECLINE_EXIT_POPUP,
    core::Events::EVENT_ACCEPT_EXIT_POPUP,
    core::Events::EVENT_DECLINE_MP_EXIT_POPUP,
    core::Events::EVENT_ACCEPT_MP_EXIT_POPUP,
    core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY,
    core::Events::EVENT_REMOVE_PAUSE_MENU,
    core::Events::EVENT_ON_JOINED_ROOM,
    core::Events::EVENT_ON_DISCONNECTED,
    core::Events::EVENT_ON_CONNECTED,
    core::Events::EVENT_ROOM_LEFT,
    core::Events::APP_ENTER_BACKGROUND,
    core::Events::EVENT_OPPONENT_SEARCH_CANCEL,
    core::Events::EVENT_START_GAME_WITH_BOT,
};

// One delivered event, with the tallies as a listener saw them during the dispatch.
struct Posted {
    std::string name;
    std::optional<std::string> text;  // the std::string payload of the two events that carry one
    bool hasPayload = false;
    int playerOneWins = 0;
    int playerTwoWins = 0;
    int ties = 0;
};

// A node listening to every event name through the screens' mix-in.
class EventRecorder : public engine::Node, public gui::EventListenerManager {
  public:
    static EventRecorder* create() {
        auto* node = new EventRecorder();
        node->init();
        node->autorelease();
        return node;
    }

    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Posted& p : posted) result.push_back(p.name);
        return result;
    }
    [[nodiscard]] std::size_t countOf(const std::string& name) const {
        std::size_t n = 0;
        for (const Posted& p : posted) {
            if (p.name == name) ++n;
        }
        return n;
    }
    [[nodiscard]] std::size_t listenerCount() const { return listeners.size(); }

    std::vector<Posted> posted;

  protected:
    void initEventStrings() override {
        for (const char* name : kAllEventNames) eventNames.emplace_back(name);
    }
    void initEventHandlers() override {
        for (const std::string& name : eventNames) {
            eventHandlers.emplace_back([this, name](engine::CustomEvent* event) {
                Posted p;
                p.name = name;
                p.hasPayload = event->getUserData() != nullptr;
                if (p.hasPayload && (name == core::Events::EVENT_CELL_UPDATE ||
                                     name == core::Events::EVENT_TRIIGER_WIN_POPUP)) {
                    p.text = *static_cast<std::string*>(event->getUserData());
                }
                const GameStateManager* state = GameStateManager::getInstance();
                p.playerOneWins = state->getPlayerOneWins();
                p.playerTwoWins = state->getPlayerTwoWins();
                p.ties = state->getNumberOfTies();
                posted.push_back(p);
            });
        }
    }

  private:
    EventRecorder() = default;
};

// A folder under the system's temporary directory, removed with the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Brings the process-wide game state back to the values of a fresh start (singletons live for the
// whole test process), using only its public operations. The store must already be the test's own.
void resetGameState();

// A headless director with a running scene, the settings store in a scratch folder and the game
// state at its start values.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A recorder on the running scene, listening.
    EventRecorder* addRecorder();
    [[nodiscard]] std::filesystem::path settingsFile() const {
        return scratch.path() / "settings.json";
    }
    [[nodiscard]] engine::RecordingAudio& audio() { return backend->recordingAudio(); }

    ScratchDir scratch;
    engine::HeadlessBackend* backend = nullptr;  // owned by the director
    std::unique_ptr<engine::Director> director;
    engine::Scene* scene = nullptr;
};

}  // namespace coretest

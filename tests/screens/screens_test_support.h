#pragma once
// What the screen suites share: a headless director per test with the game's resource folders,
// the settings store in a scratch folder, the process-wide game, online and host state brought back
// to a fresh start, and helpers that step time frame by frame and inject touches and keys.
//
// The room client is pointed at a loopback port nothing listens on, so screens that connect get
// the "can't contact server" path at once unless a test starts a server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/headless_backend.h"
#include "engine/node.h"
#include "engine/widgets.h"

namespace gui {
class GameScene;
}

namespace screentest {

// Names parameterised cases after their `name` field.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& param) const {
        return param.param.name;
    }
};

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

// Frames of the game's 60 Hz clock in `seconds` (rounded to the nearest frame).
int framesIn(double seconds);

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // --- time and input -----------------------------------------------------------------------
    void step(int frames = 1) { director->stepFrames(frames); }
    void stepSeconds(double seconds) { step(framesIn(seconds)); }
    // A touch down and up at a design point, delivered in the next frame, which is then run.
    void tap(engine::Vec2 point);
    // The centre of a button (world position of its anchor) tapped.
    void tapNode(const engine::Node* node);
    void backKey();
    void key(engine::KeyCode key);

    // --- what is on stage ---------------------------------------------------------------------
    [[nodiscard]] engine::Node* runningScene() const;
    // First node with this name anywhere under the running scene (depth first), or null.
    [[nodiscard]] engine::Node* findByName(const std::string& name) const;
    // First node of type T under the running scene, or null.
    template <class T>
    [[nodiscard]] T* find() const {
        return findUnder<T>(runningScene());
    }
    template <class T>
    static T* findUnder(engine::Node* node) {
        if (node == nullptr) return nullptr;
        if (auto* match = dynamic_cast<T*>(node)) return match;
        for (engine::Node* child : node->getChildren()) {
            if (T* match = findUnder<T>(child)) return match;
        }
        return nullptr;
    }
    [[nodiscard]] gui::GameScene* gameScene() const;
    // Runs the game screen in `mode` as the first scene and steps to the end of its entry.
    gui::GameScene* startGameScene(int mode);

    // --- sound --------------------------------------------------------------------------------
    [[nodiscard]] engine::RecordingAudio& audio() { return backend->recordingAudio(); }
    // The files played since the last clearAudio(), in order.
    [[nodiscard]] std::vector<std::string> playedEffects() const;
    void clearAudio() { audio().clear(); }

    [[nodiscard]] std::filesystem::path settingsFile() const {
        return scratch.path() / "settings.json";
    }

    ScratchDir scratch;
    engine::HeadlessBackend* backend = nullptr;  // owned by the director
    std::unique_ptr<engine::Director> director;
};

// Brings every process-wide piece of state the screens read back to a fresh start: the game state,
// the network manager's hand-over flags and the host bridge's online flags.
void resetProcessState();

}  // namespace screentest

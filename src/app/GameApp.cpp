/*
 * Sets up the view, resource folders and first scene at launch, then pauses and resumes the game
 * as the platform moves it between background and foreground. The launch order matters: the view
 * must exist before the design resolution is set and a scene is run.
 */
#include "app/GameApp.h"

#include "NetworkManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "gui/MainMenuScene.h"
#include "platform/HostBridge.h"

namespace {

constexpr int kDesignWidth = 480;
constexpr int kDesignHeight = 800;

}  // namespace

engine::SurfaceAttributes GameApp::surfaceAttributes() const {
    engine::SurfaceAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    attributes.multisampling = 0;
    return attributes;
}

bool GameApp::onLaunched() {
    engine::Director* director = engine::Director::getInstance();
    // createView runs only when there is no view yet; if it fails, launch stops before any scene
    // is made.
    if (!director->hasView() &&
        !director->createView({"Trelline", kDesignWidth, kDesignHeight, 1.0f})) {
        engine::logError("GameApp", "no view could be opened; the game cannot be shown");
        return false;
    }
    director->setDesignResolution(static_cast<float>(kDesignWidth),
                                  static_cast<float>(kDesignHeight), engine::FitPolicy::ShowAll);
    director->setDisplayStats(false);
    // The interval is in seconds: 1/60 is about 16.7 ms per frame.
    setAnimationInterval(1.0 / 60.0);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath("res");
    files->addSearchPath("data");

    director->runWithScene(MainMenuScene::createScene());
    // The menu enters at the first frame, so it already sees the stored settings.
    GameStateManager::getInstance()->loadData();
    return true;
}

void GameApp::onEnterBackground() {
    // This only issues the request; the state changes when the client reports back.
    NetworkManager::getInstance()->disconnect();
    // The online logic connects again once the disconnection is reported, on a later frame.
    shouldReconnect = true;
    engine::Director::getInstance()->stopAnimation();
    GameStateManager::getInstance()->saveData();
    // Sent last, so listeners run with the loop already stopped and the settings saved.
    core::EventUtils::dispatchEvent(core::Events::APP_ENTER_BACKGROUND);
}

void GameApp::onEnterForeground() {
    engine::Director::getInstance()->startAnimation();
}

#include "DesktopGameApp.h"

#include "core/Events.h"
#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/log.h"
#include "trelline/photon/ServerUrl.h"

namespace host {

bool DesktopGameApp::onLaunched() {
    GameStateManager::getInstance()->setCurrentThemeType(theme_);
    if (!GameApp::onLaunched()) return false;
    // The terminal tells when the room server is reached, as the menu's status line does.
    engine::Director::getInstance()->getEventDispatcher().addCustomListener(
        core::Events::EVENT_ON_CONNECTED, [](engine::CustomEvent*) {
            engine::logInfo("trelline",
                            "connected to the room server at " + trelline::photon::serverUrl());
        });
    return true;
}

}  // namespace host

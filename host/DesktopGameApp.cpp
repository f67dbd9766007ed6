#include "DesktopGameApp.h"

#include "core/GameStateManager.h"

namespace host {

bool DesktopGameApp::onLaunched() {
    GameStateManager::getInstance()->setCurrentThemeType(theme_);
    return GameApp::onLaunched();
}

}  // namespace host

/*
 * Maps the current theme to a file-name prefix, treating every theme except chalk as neon, and
 * tests for chalk.
 */
#include "gui/LayoutScreen.h"

#include "core/GUIIDs.h"
#include "core/GameStateManager.h"

namespace gui {

std::string getThemePrefix() {
    return GameStateManager::getInstance()->getCurrentThemeType() != core::CHALK
               ? GUIIDs::THEME_NEON
               : GUIIDs::THEME_CHALK;
}

bool isChalkTheme() {
    return getThemePrefix() == GUIIDs::THEME_CHALK;
}

}  // namespace gui

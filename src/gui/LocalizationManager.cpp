/*
 * Pairs each parent node's name with a list of widget names by position and writes caption and
 * font into the text widgets it finds. showLocalizedTexts has the subclass hooks fill both lists,
 * then goes through updateNode to updateText. Failures are logged and passed over, so one bad name
 * does not stop the rest.
 */
#include "gui/LocalizationManager.h"

#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/widgets.h"
#include "gui/LocManager.h"

namespace gui {

void LocalizationManager::showLocalizedTexts(engine::Node* root) {
    rootNode = root;
    initTxtParentNodeIds();
    initTxtNodeIds();
    for (std::size_t i = 0; i < txtParentNodeIds.size(); ++i) {
        // A surplus parent is skipped here; a surplus widget list is never reached, as the loop
        // runs over the parents.
        if (i >= txtNodeIds.size()) {
            engine::logError("LocalizationManager",
                             "no text list for parent " + txtParentNodeIds[i] + "; skipped");
            continue;
        }
        updateNode(txtParentNodeIds[i], txtNodeIds[i]);
    }
}

void LocalizationManager::updateNode(const std::string& parentName,
                                     const std::vector<std::string>& identifiers) {
    engine::Node* parent = rootNode != nullptr ? rootNode->getChildByName(parentName) : nullptr;
    if (parent == nullptr) {
        engine::logError("LocalizationManager", "no node " + parentName + " under the screen root");
        return;
    }
    for (const std::string& identifier : identifiers) {
        // The cast gives null both for a missing child and for a child of another type, so one
        // test covers both.
        auto* text = dynamic_cast<engine::Text*>(parent->getChildByName(identifier));
        if (text == nullptr) {
            engine::logError("LocalizationManager",
                             "no text widget " + identifier + " under " + parentName);
            continue;
        }
        updateText(text, identifier);
    }
}

void LocalizationManager::updateText(engine::Text* text, const std::string& identifier) {
    text->setString(LocManager::GetInstance()->GetString(identifier));
    switch (GameStateManager::getInstance()->getCurrentThemeType()) {
        case core::NEON:
            text->setFontName(GUIIDs::FONT_NEON);
            break;
        case core::CHALK:
            text->setFontName(GUIIDs::FONT_CHALK);
            break;
        default:
            break;
    }
}

}  // namespace gui

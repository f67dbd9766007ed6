/*
 * Supplies the quit pop-up's event names and message key to ExitPopUp and adjusts its texts to the
 * theme. The base set-up ends with editTextsForTheme, which leads to editForTheme. That step must
 * run once per pop-up, because its moves are relative to the current positions and would add up.
 */
#include "gui/GameExitPopUp.h"

#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/LocGUIID.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/widgets.h"

engine::Scene* GameExitPopUp::createScene() {
    return gui::createLayoutScene<GameExitPopUp>("GameExitPopUp");
}

namespace {

// The parent must not be null. A missing child is logged here and its null passed on; moveBy and
// setTextColor then skip it.
engine::Node* childOrLog(const engine::Node* parent, const std::string& name) {
    engine::Node* child = parent->getChildByName(name);
    if (child == nullptr) {
        engine::logError("GameExitPopUp",
                         "no node " + name + " under " + parent->getName() + "; not themed");
    }
    return child;
}

void moveBy(engine::Node* node, float dy) {
    if (node != nullptr) node->setPosition(node->getPosition() + engine::Vec2{0.0f, dy});
}

void setTextColor(engine::Text* text, engine::Color4 color) {
    if (text != nullptr) text->setTextColor(color);
}

}  // namespace

void GameExitPopUp::editForTheme() {
    const engine::Node* parent = childOrLog(this, gui::LocGUIID::LBL_PARENT);
    if (parent == nullptr) return;
    engine::Node* message = childOrLog(parent, gui::LocGUIID::LBL_GAME_EXIT_MESSAGE);
    // A node of this name that is not a text also becomes null, without a log line, and is then
    // neither coloured nor moved.
    auto* yes = dynamic_cast<engine::Text*>(childOrLog(parent, gui::LocGUIID::LBL_YES));
    auto* no = dynamic_cast<engine::Text*>(childOrLog(parent, gui::LocGUIID::LBL_NO));

    const std::string prefix = getThemePrefix();
    if (prefix == gui::GUIIDs::THEME_CHALK) {
        setTextColor(yes, {244, 97, 97, 255});
        setTextColor(no, {97, 244, 104, 255});
    } else if (prefix == gui::GUIIDs::THEME_NEON) {
        setTextColor(yes, {255, 0, 0, 255});
        setTextColor(no, {0, 255, 0, 255});
        // Message up and answers down by 10 each: a vertical gap of 100 between a message and the
        // answers below it becomes 120.
        moveBy(message, 10.0f);
        moveBy(yes, -10.0f);
        moveBy(no, -10.0f);
    }
}

const char* GameExitPopUp::confirmEventName() const {
    return core::Events::EVENT_ACCEPT_EXIT_POPUP;
}

const char* GameExitPopUp::declineEventName() const {
    return core::Events::EVENT_DECLINE_EXIT_POPUP;
}

const std::string& GameExitPopUp::messageTextId() const {
    return gui::LocGUIID::LBL_GAME_EXIT_MESSAGE;
}

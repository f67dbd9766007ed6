/*
 * Builds the common parts of a yes/no pop-up on its first entry and turns a click on either button
 * into one posted event. The set-up runs from the trap up to the texts, and subclasses supply
 * event names, message key and a last theme step through virtual calls. A click goes from onClick
 * through the mapped handler to postAnswer.
 */
#include "gui/ExitPopUp.h"

#include "core/EventUtils.h"
#include "core/GUIIDs.h"
#include "core/LocGUIID.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "engine/touch_trap.h"
#include "gui/LayoutScreen.h"

void ExitPopUp::onEnter() {
    engine::Node::onEnter();
    // Entering the stage again must not add a second trap, tint and frame or append to the button
    // lists once more.
    if (builtOnStage) return;
    builtOnStage = true;
    // Taps beside the two buttons must reach nothing of the screen under the pop-up.
    addChild(engine::TouchTrap::create(), kTouchTrapZOrder);
    createBackgroundTint();
    createBackground();
    initBtnCallbackMapping();
    showLocalizedTexts(this);
    editTextsForTheme();
}

void ExitPopUp::onExitDialogConfirm() {
    postAnswer(confirmEventName());
}

void ExitPopUp::onExitDialogDecline() {
    postAnswer(declineEventName());
}

// The owner may remove (and so release) the pop-up while the event is delivered; the reference
// held here keeps it alive until the post returns, and nothing touches it after that.
void ExitPopUp::postAnswer(const char* eventName) {
    engine::RefPtr<engine::Node> keep(this);
    core::EventUtils::dispatchEvent(eventName);
}

void ExitPopUp::createBackgroundTint() {
    const std::optional<engine::Vec2> position = placeholderPosition("bkg_Tint");
    if (!position) return;
    // Without a theme prefix, unlike the frame: one tint picture serves all themes.
    engine::Sprite* tint = engine::Sprite::create(gui::GUIIDs::IMG_POP_UP_TINT);
    if (tint == nullptr) return;
    tint->setPosition(*position);
    // At -100 the tint is above the trap (-1000) but under the frame (-90), so it does not darken
    // the frame.
    tint->setLocalZOrder(kTintZOrder);
    addChild(tint);
}

void ExitPopUp::createBackground() {
    const std::optional<engine::Vec2> position = placeholderPosition("bkgPopUp");
    if (!position) return;
    engine::Sprite* frame =
        engine::Sprite::create(getThemePrefix() + gui::GUIIDs::IMG_GAME_EXIT_FRAME);
    if (frame == nullptr) return;
    frame->setPosition(*position);
    frame->setLocalZOrder(kFrameZOrder);
    addChild(frame);
}

std::string ExitPopUp::getThemePrefix() const {
    return gui::getThemePrefix();
}

void ExitPopUp::initBtnGUIIIDs() {
    // Same order as initBtnCallbacks, because names and handlers are paired by index; swapping one
    // list alone would make yes post the decline event.
    btnNames.push_back(gui::GUIIDs::BTN_ACCEPT_GAMEEXIT_POPUP);
    btnNames.push_back(gui::GUIIDs::BTN_DECLINE_GAMEEXIT_POPUP);
}

void ExitPopUp::initBtnCallbacks() {
    btnCallbacks.emplace_back([this] { onExitDialogConfirm(); });
    btnCallbacks.emplace_back([this] { onExitDialogDecline(); });
}

void ExitPopUp::initTxtNodeIds() {
    txtNodeIds.push_back({gui::LocGUIID::LBL_YES, gui::LocGUIID::LBL_NO, messageTextId()});
}

void ExitPopUp::initTxtParentNodeIds() {
    txtParentNodeIds.push_back(gui::LocGUIID::LBL_PARENT);
}

std::optional<engine::Vec2> ExitPopUp::placeholderPosition(const std::string& name) const {
    const engine::Node* placeholder = getChildByName(name);
    if (placeholder == nullptr) {
        engine::logError("ExitPopUp", "the layout of " + getName() + " has no node " + name +
                                          "; the element is left out");
        // Nothing rather than (0, 0), so that the caller can tell a missing placeholder from one
        // at the origin and skip the element.
        return std::nullopt;
    }
    return placeholder->getPosition();
}

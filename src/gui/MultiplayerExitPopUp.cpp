/*
 * Supplies what sets the online-match question apart from other ExitPopUp screens: the layout it
 * is loaded from, the events for yes and no, and the id of its message text.
 */
#include "gui/MultiplayerExitPopUp.h"

#include "core/Events.h"
#include "core/LocGUIID.h"
#include "engine/scene.h"

engine::Scene* MultiplayerExitPopUp::createScene() {
    return gui::createLayoutScene<MultiplayerExitPopUp>("MultiplayerExitPopUp");
}

const char* MultiplayerExitPopUp::confirmEventName() const {
    return core::Events::EVENT_ACCEPT_MP_EXIT_POPUP;
}

const char* MultiplayerExitPopUp::declineEventName() const {
    return core::Events::EVENT_DECLINE_MP_EXIT_POPUP;
}

const std::string& MultiplayerExitPopUp::messageTextId() const {
    return gui::LocGUIID::LBL_MP_EXIT_MESSAGE;
}

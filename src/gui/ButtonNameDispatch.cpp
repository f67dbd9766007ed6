/*
 * Turns the callback names of a layout and the names of clicked buttons into calls on the screen.
 * The lookups return lambdas holding a plain this pointer, so whatever stores them must not call
 * them after the screen is gone. Clicks are resolved in the map at click time, so a click before
 * initBtnCallbackMapping has run only logs a warning.
 */
#include "gui/ButtonNameDispatch.h"

#include "engine/log.h"
#include "engine/node.h"

namespace gui {

engine::TouchCallback ButtonNameDispatch::onLocateTouchCallback(const std::string& callbackName) {
    if (callbackName != "onTouch") return {};
    return [this](engine::Ref* sender, engine::TouchPhase phase) { onTouch(sender, phase); };
}

engine::ClickCallback ButtonNameDispatch::onLocateClickCallback(const std::string& callbackName) {
    if (callbackName != "onClick") return {};
    return [this](engine::Ref* sender) { onClick(sender); };
}

engine::EventCallback ButtonNameDispatch::onLocateEventCallback(const std::string& callbackName) {
    if (callbackName != "onEvent") return {};
    return [this](engine::Ref* sender, int eventType) { onEvent(sender, eventType); };
}

void ButtonNameDispatch::onTouch(engine::Ref* /*sender*/, engine::TouchPhase /*phase*/) {}

void ButtonNameDispatch::onEvent(engine::Ref* /*sender*/, int /*eventType*/) {}

void ButtonNameDispatch::onClick(engine::Ref* sender) {
    const auto* button = dynamic_cast<const engine::Node*>(sender);
    // Covers a null sender as well as one that is not a node, since the cast gives null for both.
    if (button == nullptr) return;
    const auto found = btnCallbackMap.find(button->getName());
    if (found == btnCallbackMap.end()) {
        engine::logWarning("ButtonNameDispatch",
                           "no handler for button '" + button->getName() + "'; click ignored");
        return;
    }
    // A copy: the handler may end with this screen destroyed, map and all.
    const ButtonHandler handler = found->second;
    handler();
}

void ButtonNameDispatch::initBtnCallbackMapping() {
    initBtnGUIIIDs();
    initBtnCallbacks();
    for (std::size_t i = 0; i < btnNames.size(); ++i) {
        // With three names and two handlers, index 2 is logged and left out; surplus handlers are
        // not reached at all.
        if (i >= btnCallbacks.size()) {
            engine::logError("ButtonNameDispatch", "no handler for button " + btnNames[i]);
            continue;
        }
        btnCallbackMap.emplace(btnNames[i], btnCallbacks[i]);
    }
}

}  // namespace gui

#pragma once
// The button-name dispatch of the layout-loaded screens, and their answers to the layout loader's
// callback lookups.
//
// The loader asks the screen for a handler by the name a layout stores for a widget: exactly
// "onTouch", "onClick" or "onEvent" get this screen's onTouch, onClick or onEvent; any other name
// (a different case or length included) gets none. onClick then finds the clicked button's own
// name in the button map and runs the handler stored there. A screen fills the map once, when it
// enters the stage, through initBtnCallbackMapping: the names of initBtnGUIIIDs paired in order
// with the handlers of initBtnCallbacks, the first handler of a name winning.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/layout_loader.h"

namespace gui {

class ButtonNameDispatch : public engine::CallbackLookup {
  public:
    using ButtonHandler = std::function<void()>;

    ~ButtonNameDispatch() override = default;

    engine::TouchCallback onLocateTouchCallback(const std::string& callbackName) override;
    engine::ClickCallback onLocateClickCallback(const std::string& callbackName) override;
    engine::EventCallback onLocateEventCallback(const std::string& callbackName) override;

    // Touch and event callbacks named in a layout are accepted and do nothing.
    void onTouch(engine::Ref* sender, engine::TouchPhase phase);
    void onEvent(engine::Ref* sender, int eventType);
    // Runs the handler mapped to the sender's node name; a name with no handler is ignored
    // (logged). The handler may lead the owner to remove this screen, so nothing here touches the
    // screen after the handler has run.
    void onClick(engine::Ref* sender);

    // Fills the two lists, then inserts (name i, handler i) into the map without overwriting.
    void initBtnCallbackMapping();

  protected:
    virtual void initBtnGUIIIDs() {}
    virtual void initBtnCallbacks() {}

    std::vector<std::string> btnNames;
    std::vector<ButtonHandler> btnCallbacks;
    std::map<std::string, ButtonHandler> btnCallbackMap;
};

}  // namespace gui

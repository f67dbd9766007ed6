#pragma once
// The pop-up that asks whether to abandon a running online match; the game screen opens it when
// the player tries to leave one. Yes posts EVENT_ACCEPT_MP_EXIT_POPUP, no
// EVENT_DECLINE_MP_EXIT_POPUP; the screen acts and removes it. Its texts keep the layout's colours
// and places in both themes; only the frame is themed.
#include <string>

#include "engine/create.h"
#include "gui/ExitPopUp.h"
#include "gui/LayoutScreen.h"

namespace engine {
class Scene;
}

class MultiplayerExitPopUp : public ExitPopUp {
  public:
    // A new scene object holding the pop-up loaded from the layout "MultiplayerExitPopUp"; the
    // owner adds it to its own node and keeps the pointer to remove it later.
    static engine::Scene* createScene();
    static MultiplayerExitPopUp* create() { return engine::create<MultiplayerExitPopUp>(); }
    ~MultiplayerExitPopUp() override = default;

  protected:
    MultiplayerExitPopUp() = default;
    friend struct engine::Creator;

    [[nodiscard]] const char* confirmEventName() const override;
    [[nodiscard]] const char* declineEventName() const override;
    [[nodiscard]] const std::string& messageTextId() const override;
};

using MultiplayerExitPopUpReader = gui::LayoutScreenReader<MultiplayerExitPopUp>;

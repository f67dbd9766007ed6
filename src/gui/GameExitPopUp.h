#pragma once
// The pop-up that asks whether to quit the application; the game screen opens it with the back key.
// Yes posts EVENT_ACCEPT_EXIT_POPUP, no EVENT_DECLINE_EXIT_POPUP; the screen acts and removes it.
// Its yes and no texts take the theme's colours (and, with neon, the texts move apart by 10).
#include <string>

#include "engine/create.h"
#include "gui/ExitPopUp.h"
#include "gui/LayoutScreen.h"

namespace engine {
class Scene;
}

class GameExitPopUp : public ExitPopUp {
  public:
    // A new scene object holding the pop-up loaded from the layout "GameExitPopUp"; the owner adds
    // it to its own node and keeps the pointer to remove it later.
    static engine::Scene* createScene();
    static GameExitPopUp* create() { return engine::create<GameExitPopUp>(); }
    ~GameExitPopUp() override = default;

    // Chalk: yes (244, 97, 97) and no (97, 244, 104) at their layout places. Neon: pure red and
    // pure green, the message 10 higher and both answers 10 lower. Any other prefix: unchanged.
    void editForTheme();

  protected:
    GameExitPopUp() = default;
    friend struct engine::Creator;

    [[nodiscard]] const char* confirmEventName() const override;
    [[nodiscard]] const char* declineEventName() const override;
    [[nodiscard]] const std::string& messageTextId() const override;
    void editTextsForTheme() override { editForTheme(); }
};

using GameExitPopUpReader = gui::LayoutScreenReader<GameExitPopUp>;

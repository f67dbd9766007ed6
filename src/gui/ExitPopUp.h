#pragma once
// What the two yes/no exit pop-ups share: tint and themed frame behind the layout, a touch trap
// behind everything, the "btn_yes" / "btn_no" button map, the localized texts under "lbl_parent",
// and posting the answer as a named event without payload.
//
// A pop-up never acts on its answer and never removes itself: its owner listens to the two events
// and takes it away, typically with cleanup inside the very listener the answer reaches. So an
// answer keeps the pop-up alive across the post and touches nothing afterwards. The answers play
// no sound and change no game state.
#include <optional>
#include <string>

#include "engine/geometry.h"
#include "engine/node.h"
#include "gui/ButtonNameDispatch.h"
#include "gui/LocalizationManager.h"

class ExitPopUp : public engine::Node,
                  public gui::LocalizationManager,
                  public gui::ButtonNameDispatch {
  public:
    ~ExitPopUp() override = default;

    // Set-up the first time the owner adds the pop-up: touch trap, tint, frame, button map, texts,
    // then the pop-up's own theme treatment of the texts.
    void onEnter() override;

    void onExitDialogConfirm();
    void onExitDialogDecline();

    // "Tint.png" at the placeholder "bkg_Tint", and the themed "Exit_Frame.png" at "bkgPopUp".
    // A missing placeholder or picture skips the element (logged).
    void createBackgroundTint();
    void createBackground();
    [[nodiscard]] std::string getThemePrefix() const;

    // Tint and frame lie behind the layout's own nodes; the trap lies behind the tint.
    static constexpr int kTouchTrapZOrder = -1000;
    static constexpr int kTintZOrder = -100;
    static constexpr int kFrameZOrder = -90;

  protected:
    ExitPopUp() = default;

    // The two answers this pop-up posts, and the identifier (and widget name) of its message.
    [[nodiscard]] virtual const char* confirmEventName() const = 0;
    [[nodiscard]] virtual const char* declineEventName() const = 0;
    [[nodiscard]] virtual const std::string& messageTextId() const = 0;
    // The last set-up step, after the texts are written; none by default.
    virtual void editTextsForTheme() {}

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;
    void initTxtNodeIds() override;
    void initTxtParentNodeIds() override;

    // The position of the root's direct child `name`, or nothing (logged).
    [[nodiscard]] std::optional<engine::Vec2> placeholderPosition(const std::string& name) const;

  private:
    void postAnswer(const char* eventName);

    bool builtOnStage = false;  // the set-up ran (it runs once per pop-up)
};

#pragma once
// The pause menu: shown in place of a game screen (not online) when the player pauses. Four buttons
// around a centre: resume (in the centre), start again, back to the main menu, and the sound
// switch with its off mark. The elements grow out of the centre with elastic motion when the menu
// appears and collapse into it before it leaves for the main menu. It leaves by replacing itself
// with a new game screen or the main menu; it posts no events.
//
// The layout "PauseMenu" supplies only placeholders ("tint", "center", "reset", "menu",
// "feedback") whose positions place the elements the menu builds itself when it enters the stage.
//
// Once a way out is chosen (a button or the back key) every further press and the back key are
// ignored, so a double tap starts one scene change only; no way out is taken while the director is
// already changing scenes.
#include <string>

#include "core/EventListenerManager.h"
#include "engine/create.h"
#include "engine/geometry.h"
#include "engine/node.h"
#include "gui/ButtonNameDispatch.h"
#include "gui/LayoutScreen.h"

namespace engine {
class Button;
class Event;
enum class KeyCode;
class Scene;
class Sprite;
}  // namespace engine

class PauseMenu : public engine::Node,
                  public gui::ButtonNameDispatch,
                  public gui::EventListenerManager {
  public:
    // A new scene holding the menu loaded from the layout "PauseMenu"; the game screen replaces
    // itself with it, without a transition.
    static engine::Scene* createScene();
    static PauseMenu* create() { return engine::create<PauseMenu>(); }
    ~PauseMenu() override = default;

    // Builds every element at the centre (the circle at its own place), all at scale 0, with the
    // buttons disabled.
    void onEnter() override;
    // Lets the elements grow out; the buttons work 0.4 s later.
    void onEnterTransitionFinished() override;

    // --- set-up, in the order the entry runs them ------------------------------------------------
    void intmirelpilistFile();
    void addBackButtonListener();
    void createBgCircle();
    void createBg();
    void createResumeButton();
    void createResetButton();
    void createMainMenuButton();
    void createVolumeButton();

    // --- animations ------------------------------------------------------------------------------
    // Out: the elements grow and fly from the centre to their homes, then the buttons are enabled.
    void animateElementsOut();
    void animateMainMenuButtonOut();
    void animateResetButtonOut();
    void animateVolumeButtonOut();
    void animateVolumeOffStickOut();
    // In: the buttons are disabled, then the elements shrink and fly back into the centre (the
    // resume button stays).
    void animateElementsIn();
    void animateMainMenuButtonIn();
    void animateResetButtonIn();
    void animateVolumeButtonIn();
    void animateVolumeOffStickIn();
    // Volume, main menu, resume, reset, in that order.
    void enableButtons();
    void disableButtons();

    // --- button handlers -------------------------------------------------------------------------
    // Resume and reset leave on the next frame; main menu after the 0.9 s collapse.
    void cbResumeGame();
    void cbResetGame();
    void cbGoToMainMenu();
    // Flips the sound switch in the game state (no click) and shows the off mark while it is off.
    void toggleSound();

    // --- leaving ---------------------------------------------------------------------------------
    // Each replaces the running scene at most once per menu, and not while the director is already
    // changing scenes.
    // Back to the paused board: the next game screen restores the saved level. No transition.
    void resumeGame();
    // A new game screen with an empty board in the same mode (fade of 0 s).
    void resetGame();
    // The main menu (fade of 0 s).
    void goToMainMenu();

    // The back key resumes at once, even while the elements are still appearing; other keys do
    // nothing.
    void onKeyReleased(engine::KeyCode key, engine::Event* event);

    // --- read access for tests and tools -------------------------------------------------------
    [[nodiscard]] engine::Button* getResumeButton() const { return resumeButton; }
    [[nodiscard]] engine::Button* getResetButton() const { return resetButton; }
    [[nodiscard]] engine::Button* getMainMenuButton() const { return mainMenuButton; }
    [[nodiscard]] engine::Button* getVolumeButton() const { return volumeButton; }
    [[nodiscard]] engine::Sprite* getVolumeOffStick() const { return volumeOffStick; }
    [[nodiscard]] engine::Sprite* getBgCircle() const { return bgCircle; }
    [[nodiscard]] engine::Vec2 getCenterPosition() const { return centerPosition; }
    [[nodiscard]] engine::Vec2 getResetPosition() const { return resetPosition; }
    [[nodiscard]] engine::Vec2 getMainMenuPosition() const { return mainMenuPosition; }
    [[nodiscard]] engine::Vec2 getVolumePosition() const { return volumePosition; }
    // A way out has been chosen; presses and the back key are ignored from now on.
    [[nodiscard]] bool isLeaving() const { return wayOutChosen; }

  protected:
    PauseMenu() = default;
    friend struct engine::Creator;

    void initBtnGUIIIDs() override;
    void initBtnCallbacks() override;

  private:
    // True (and the way out taken) unless one was taken already or the director is changing
    // scenes; handlers return silently on false.
    bool chooseWayOut();
    // True when this menu may start its one scene change now (logged otherwise).
    bool mayChangeScene();
    // Volume, main menu, resume, reset, in that order (those that exist).
    void setButtonsEnabled(bool enabled);
    // The placeholder's position on the menu's root, or (0, 0) with a log line when the layout
    // lacks it.
    [[nodiscard]] engine::Vec2 placeholderPosition(const std::string& name) const;
    // A button showing `frame` of the pause sheet in every state, named, at `position`, clicking
    // into the name dispatch, added to the menu.
    engine::Button* addFrameButton(const std::string& frame, const std::string& name,
                                   engine::Vec2 position);
    // Grows `node` to scale 1 and flies it to `target` (elastic out, period 1.0, 1.0 s).
    static void flyOut(engine::Node* node, engine::Vec2 target);
    // Shrinks `node` to scale 0 and flies it to the centre (elastic in, period 1.0, 0.5 s).
    void flyIn(engine::Node* node) const;
    [[nodiscard]] bool isNeon() const;

    engine::Button* volumeButton = nullptr;
    engine::Button* resetButton = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* mainMenuButton = nullptr;
    engine::Vec2 resetPosition;
    engine::Vec2 volumePosition;
    engine::Vec2 centerPosition;
    engine::Vec2 mainMenuPosition;
    engine::Sprite* volumeOffStick = nullptr;
    engine::Sprite* bgCircle = nullptr;

    bool wayOutChosen = false;
    bool sceneChangeStarted = false;
};

using PauseMenuReader = gui::LayoutScreenReader<PauseMenu>;

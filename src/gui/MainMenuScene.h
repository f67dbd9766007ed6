#pragma once
// The first screen: three ways into a game (against the computer, two players on one device,
// online), the line that shows the online connection's state, and the offline exit question on
// the back key. The menu builds its tree in code each time it enters the stage.
//
// While shown it drives the online client once per frame, connects again after more than 2 s in
// a failed state, and enables the online button only while the connection is ready for
// matchmaking. The search pop-up's outcome arrives as named events. Main thread only.
#include <string>

#include "core/EventListenerManager.h"
#include "core/GameTypes.h"
#include "engine/create.h"
#include "engine/geometry.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "gui/ButtonNameDispatch.h"
#include "gui/LocalizationManager.h"

namespace engine {
class CustomEvent;
class Event;
enum class KeyCode;
class KeyListener;
class Ref;
}  // namespace engine

class MainMenuScene : public engine::Scene,
                      public gui::ButtonNameDispatch,
                      public gui::EventListenerManager,
                      public gui::LocalizationManager {
  public:
    // The menu is itself the scene the application runs or that replaces the running scene.
    static engine::Scene* createScene();
    static MainMenuScene* create() { return engine::create<MainMenuScene>(); }
    ~MainMenuScene() override = default;

    void onEnter() override;
    void update(float deltaSeconds) override;

    // --- set-up, in the order onEnter runs them -------------------------------------------------
    [[nodiscard]] std::string getThemePrefix() const;
    void intmirelpilistFile();
    void createBkg();
    void createSinglePlayerButton();
    void createTitle();
    void createTwoPlayerButton();
    void createOnlineButton();
    void createConnectionText();
    // Title black in the chalk font at 28, press zoom -0.1, the three textures, the position.
    void updateButtonData(engine::Button* button, std::string normal, std::string pressed,
                          std::string disabled, engine::Button::TextureSource resourceKind,
                          engine::Vec2 position);

    // --- buttons ------------------------------------------------------------------------------
    void CBSinglePlayer(engine::Ref* sender);
    void CBBtnTwoPlayer(engine::Ref* sender);
    void CBBtnOnline(engine::Ref* sender);

    // --- named events -------------------------------------------------------------------------
    void cancelMultiplayerSearch();
    void startGameWithBot();
    void onRoomJoined(engine::CustomEvent* event);
    void cbOnDisconnectedToPhoton(engine::CustomEvent* event);
    void cbOnConnectedToPhoton(engine::CustomEvent* event);
    // The exit question's answers: yes ends the program (its background steps save the settings
    // first), no closes the question.
    void acceptExitPopUp(engine::CustomEvent* event);
    void declineExitPopUp(engine::CustomEvent* event);
    // Leaves for the game screen in the two-player mode, which turns into the online match.
    void startGame();

    // --- back key -----------------------------------------------------------------------------
    void addBackButtonListener();
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    // Toggles the exit question, unless the search pop-up is up.
    void handleBackButton();

    // Shows an opponent-search pop-up above the menu and keeps it until the search ends.
    void showSearchPopup(engine::Node* popup);

    // --- read access for tests and tools ------------------------------------------------------
    [[nodiscard]] engine::Button* getOnlineButton() const { return onlineButton; }
    [[nodiscard]] engine::Text* getConnectionText() const { return connectionText; }
    [[nodiscard]] engine::Node* getExitPopUp() const { return exitPopUp; }
    [[nodiscard]] engine::Node* getSearchPopup() const { return searchPopup; }
    [[nodiscard]] float getReconnectTimer() const { return reconnectTimer; }
    // How often the online button has been enabled or disabled since the menu was made.
    [[nodiscard]] int getOnlineButtonSwitches() const { return onlineButtonSwitches; }
    [[nodiscard]] bool isLeaving() const { return leaving; }

    // The exit question lies above everything else on the menu.
    static constexpr int kExitPopUpZOrder = 1000;

  protected:
    MainMenuScene() = default;
    friend struct engine::Creator;

    void initEventStrings() override;
    void initEventHandlers() override;

  private:
    // Replaces the menu with the game screen in `mode`; false when the menu is already leaving or
    // a scene change is under way, so a second tap never starts a second one.
    bool leaveForGame(core::GAME_MODE mode);
    // Button taps count only while the menu stays and nothing covers it.
    [[nodiscard]] bool acceptsButtons() const;
    [[nodiscard]] bool canLeave() const;
    // One of the three menu buttons, placed at next button y with the theme's offset; lowers next
    // button y below it.
    engine::Button* addMenuButton(const std::string& title, engine::Vec2 neonOffset,
                                  const std::string& chalkNormal, const std::string& chalkDisabled,
                                  void (MainMenuScene::*handler)(engine::Ref*));

    float reconnectTimer = 0.0f;
    engine::Text* connectionText = nullptr;
    engine::Node* exitPopUp = nullptr;
    engine::Node* searchPopup = nullptr;
    engine::Size visibleSize;
    engine::Button* onlineButton = nullptr;
    float nextButtonY = 0.0f;

    engine::KeyListener* backKeyListener = nullptr;  // registered on the first entry
    int onlineButtonSwitches = 0;
    bool leaving = false;
};

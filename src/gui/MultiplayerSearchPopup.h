#pragma once
// The full-screen overlay the main menu puts over itself while it looks for an online opponent: it
// darkens and blocks the menu, asks the network manager for a room, shows both players with an
// animated face for the one still searched for, a countdown, and drives the network every frame.
// When no opponent has come after about 31 s it leaves the room and asks for a game against the
// computer; going to the background asks for the search to be cancelled. Its answers are named
// events; the main menu removes it.
#include <string>

#include "core/EventListenerManager.h"
#include "engine/create.h"
#include "engine/sprite.h"

namespace engine {
class Text;
}

class MultiplayerSearchPopup : public engine::ColorLayer, public gui::EventListenerManager {
  public:
    static MultiplayerSearchPopup* createPopup() { return create(); }
    static MultiplayerSearchPopup* create() { return engine::create<MultiplayerSearchPopup>(); }

    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void update(float deltaSeconds) override;

    void renderOverlay();
    void swallowTouches();
    void renderPopup();
    void renderBackground();
    void renderPlayerPics();
    void renderPlayerNames();
    void renderSearchingText();
    void setTimer();
    void initOppProfileFrames();
    void runOppProfileSearchAnim();
    void updateTimer();
    void handleAppGoesToBackground();

    // The countdown text for a number of seconds left: "00:" and the whole seconds, with a
    // leading 0 below ten ("00:61", "00:09", "00:00").
    [[nodiscard]] static std::string timerTextFor(float seconds);

    [[nodiscard]] float getRemainingSeconds() const { return remainingSeconds; }
    [[nodiscard]] engine::Text* getTimerText() const { return timerText; }
    [[nodiscard]] engine::Sprite* getOpponentPicture() const { return opponentPicture; }
    // The search has given its answer (a game against the computer or a cancel); nothing more is
    // posted.
    [[nodiscard]] bool hasAnswered() const { return answered; }

  protected:
    MultiplayerSearchPopup() = default;
    friend struct engine::Creator;

    void initEventStrings() override;
    void initEventHandlers() override;

  private:
    // Leaves the room, or takes back a room creation still on its way, so no later player joins a
    // room nobody is in.
    void abandonSearch();
    // Adds a child at a position given as fractions of the visible size.
    void place(engine::Node* child, double fx, double fy, int z = 0);

    engine::Size visibleSize;
    float remainingSeconds = 61.0f;
    float giveUpBelowSeconds = 0.0f;
    engine::Text* timerText = nullptr;
    engine::Sprite* opponentPicture = nullptr;
    engine::Animation::FrameList opponentFrames;
    bool answered = false;
};

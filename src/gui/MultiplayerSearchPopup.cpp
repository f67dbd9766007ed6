/*
 * Covers the menu while an opponent is sought: it dims and blocks what lies behind and shows two
 * player pictures and a countdown. onEnter builds the picture, onEnterTransitionFinished asks for
 * a room, and update then drives the network client and the clock. The pop-up does not remove
 * itself; it posts a cancel or a start-with-bot event and the menu acts on it. The answered flag
 * guards those posts, so one search posts one event.
 */
#include "gui/MultiplayerSearchPopup.h"

#include <cmath>

#include "NetworkManager.h"
#include "core/EventUtils.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/touch_trap.h"
#include "engine/widgets.h"

namespace {

constexpr int kOpponentFaces = 20;
constexpr int kFaceSide = 94;
constexpr float kSecondsPerFace = 0.01f;
// Lies behind every child, so every touch on the pop-up ends in it and none reaches the menu.
constexpr int kTouchTrapZOrder = -1000;

}  // namespace

void MultiplayerSearchPopup::onEnter() {
    engine::ColorLayer::onEnter();
    // Read first, because the overlay's size and every position are computed from it.
    visibleSize = engine::Director::getInstance()->getVisibleSize();
    renderOverlay();
    swallowTouches();
    initListeners(this);
    renderPopup();
    scheduleUpdate();
}

void MultiplayerSearchPopup::onEnterTransitionFinished() {
    engine::ColorLayer::onEnterTransitionFinished();
    // Relies on the order of the State values: those up to LEFT start a join, so a new value has
    // to go on the right side of it.
    if (NetworkManager::getInstance()->getState() <= LEFT) {
        NetworkManager::getInstance()->joinOrCreateRoom("");
    }
    giveUpBelowSeconds = 30.0f;
}

void MultiplayerSearchPopup::onExit() {
    engine::ColorLayer::onExit();
    setVisible(false);
}

void MultiplayerSearchPopup::renderOverlay() {
    setContentSize(visibleSize);
    setColor({0, 0, 0});
    // 180 of 255 is about 71% black, so the menu stays faintly visible.
    setOpacity(180);
}

void MultiplayerSearchPopup::swallowTouches() {
    addChild(engine::TouchTrap::create(), kTouchTrapZOrder);
}

// Positions are fractions of the visible size: 0.71 on a width of 480 gives x = 340.8. A picture
// that failed to load arrives as null and is left out while the rest is still drawn.
void MultiplayerSearchPopup::place(engine::Node* child, double fx, double fy, int z) {
    if (child == nullptr) return;
    child->setPosition(static_cast<float>(fx * static_cast<double>(visibleSize.width)),
                       static_cast<float>(fy * static_cast<double>(visibleSize.height)));
    addChild(child, z);
}

void MultiplayerSearchPopup::renderPopup() {
    renderBackground();
    renderPlayerPics();
    renderPlayerNames();
    renderSearchingText();
    setTimer();
}

void MultiplayerSearchPopup::renderBackground() {
    place(engine::Sprite::create("chalk_bkgSearchingOpp.png"), 0.5, 0.5);
}

void MultiplayerSearchPopup::renderPlayerPics() {
    place(engine::Sprite::create("sprPlayerPhoto.png"), 0.315, 0.628);
    opponentPicture = engine::Sprite::create("oppPlayerImg.png");
    place(opponentPicture, 0.71, 0.628, 5);
    initOppProfileFrames();
    runOppProfileSearchAnim();
}

void MultiplayerSearchPopup::renderPlayerNames() {
    place(engine::Text::create("You", gui::GUIIDs::FONT_GOTHIC, 23.0f), 0.315, 0.525);
    place(engine::Text::create("Opponent", gui::GUIIDs::FONT_GOTHIC, 23.0f), 0.71, 0.525);
}

void MultiplayerSearchPopup::renderSearchingText() {
    place(engine::Text::create("Searching for a player...", gui::GUIIDs::FONT_GOTHIC, 20.0f), 0.53,
          0.38);
}

void MultiplayerSearchPopup::setTimer() {
    timerText = engine::Text::create("00:" + std::to_string(static_cast<int>(remainingSeconds)),
                                     gui::GUIIDs::FONT_GOTHIC, 23.0f);
    place(timerText, 0.53, 0.455);
}

void MultiplayerSearchPopup::initOppProfileFrames() {
    opponentFrames.clear();
    for (int i = 0; i < kOpponentFaces; ++i) {
        // The faces lie side by side: face 3 starts at x = 282, and the last one, 19, covers 1786
        // to 1880.
        engine::SpriteFrame* face = engine::SpriteFrame::create(
            "oppPlayerImg.png", {kFaceSide * i, 0, kFaceSide, kFaceSide});
        if (face == nullptr) {
            engine::logError("MultiplayerSearchPopup",
                             "oppPlayerImg.png has no face " + std::to_string(i) +
                                 " (a strip of 20 pictures of 94 pixels is expected)");
            // One missing face drops them all; runOppProfileSearchAnim then does nothing and the
            // picture stays still.
            opponentFrames.clear();
            return;
        }
        opponentFrames.emplace_back(face);
    }
}

void MultiplayerSearchPopup::runOppProfileSearchAnim() {
    if (opponentPicture == nullptr || opponentFrames.empty()) return;
    engine::Animation* faces =
        engine::Animation::createWithFrames(opponentFrames, kSecondsPerFace, 1);
    if (faces == nullptr) return;
    // Twenty faces at 0.01 s each make one round last 0.2 s.
    opponentPicture->runAction(engine::actions::repeatForever(engine::actions::animate(faces)));
}

// Cuts the fraction off and pads to two digits: 12.9 gives 00:12 and 9.7 gives 00:09. The value is
// expected to stay below 100.
std::string MultiplayerSearchPopup::timerTextFor(float seconds) {
    const std::string whole = std::to_string(static_cast<int>(std::trunc(seconds)));
    return (whole.size() == 2 ? "00:" : "00:0") + whole;
}

void MultiplayerSearchPopup::updateTimer() {
    if (timerText != nullptr) timerText->setString(timerTextFor(remainingSeconds));
}

void MultiplayerSearchPopup::abandonSearch() {
    NetworkManager* network = NetworkManager::getInstance();
    if (network->getState() == JOINING) {
        network->cancelJoinRoom();
        network->matchReady = false;
    } else {
        network->leaveRoom();
    }
}

// Each answer is given once: the menu's handlers replace the scene or remove the pop-up only at
// the start of the next frame, and a second post would start a second game or leave twice.
void MultiplayerSearchPopup::update(float deltaSeconds) {
    NetworkManager* network = NetworkManager::getInstance();
    network->update();
    // Tested after the network update, so the client keeps running between the answer and the
    // pop-up's removal.
    if (answered) return;
    // The pass above may have formed the match; the menu is then opening the online game, and a
    // give-up in the same frame would start a second one.
    if (network->matchReady) return;
    if (remainingSeconds < 0.0f) {
        answered = true;
        abandonSearch();
        core::EventUtils::dispatchEvent(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
        return;
    }
    remainingSeconds -= deltaSeconds;
    updateTimer();
    // Tested after this frame's time is taken off: 30.2 s less a frame of 0.5 s gives 29.7, under
    // the limit of 30 set in onEnterTransitionFinished, so the bot game is posted.
    if (remainingSeconds < giveUpBelowSeconds) {
        answered = true;
        abandonSearch();
        core::EventUtils::dispatchEvent(core::Events::EVENT_START_GAME_WITH_BOT);
    }
}

void MultiplayerSearchPopup::handleAppGoesToBackground() {
    if (answered) return;
    answered = true;
    // The network side is left to the menu's cancelMultiplayerSearch, which cancels the join or
    // leaves the room when it gets this event.
    core::EventUtils::dispatchEvent(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
}

void MultiplayerSearchPopup::initEventStrings() {
    eventNames.emplace_back(core::Events::APP_ENTER_BACKGROUND);
}

void MultiplayerSearchPopup::initEventHandlers() {
    eventHandlers.emplace_back([this](engine::CustomEvent*) { handleAppGoesToBackground(); });
}

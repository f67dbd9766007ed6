// The game screen's online side: the start of an online game, the room and connection events, the
// disconnect pictures, going to the background; the back key with the two exit dialogs; the
// waiting overlay and the search indicator.
#include <string>

#include "NetworkManager.h"
#include "core/GameStateManager.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "gui/GameExitPopUp.h"
#include "gui/GameScene.h"
#include "gui/MultiplayerExitPopUp.h"
#include "platform/HostBridge.h"
#include "sound/SoundUtils.h"

namespace gui {

void GameScene::cbCreateOnlineGame(engine::CustomEvent* /*event*/) {
    gameManager->setCurrentPlayerIndex(1);
    if (lblModeChange != nullptr) lblModeChange->setString("Online game joined. ENJOY!!");
    enableModeChangePopUp();
    GameStateManager::getInstance()->setCurrentGameMode(core::ONLINE);
    resetGame(nullptr);
}

void GameScene::cbOnJoinedRoom(engine::CustomEvent* event) {
    // A late report of the room that a running match is played in must not start it again.
    if (isOnlineMatch()) return;
    const auto* players =
        event != nullptr ? static_cast<const int*>(event->getUserData()) : nullptr;
    const bool roomCreated = NetworkManager::getInstance()->roomCreated;
    if (players != nullptr && *players == 2) {
        isMultiplayer = true;
        multiplayerPlayerIndex = roomCreated ? 1 : 2;
        cbCreateOnlineGame(nullptr);
        disableSearchingForOppImage();
    } else {
        enableSearchingForOppImage();
        multiplayerPlayerIndex = roomCreated ? 1 : 2;
    }
}

// A room-left report with no match on this screen (a stray or late one) is ignored: it must not
// show the notice, whose dismissal would zero the tallies of a game against the computer.
void GameScene::cbRoomLeft(engine::CustomEvent* /*event*/) {
    if (!isOnlineMatch()) return;
    endOnlineMatch(opponentLeftNotice);
    NetworkManager::getInstance()->leaveRoom();
}

void GameScene::endOnlineMatch(engine::Sprite* notice) {
    isMultiplayer = false;
    NetworkManager::getInstance()->roomCreated = false;
    if (notice != nullptr) notice->setVisible(true);
    disconnectNoticeShown = true;
}

// The connection went while a match was on: it ends as if the opponent had left, with the notice
// that this side lost its connection. The room is gone with the connection.
void GameScene::endMatchOnLostConnection() {
    if (!isOnlineMatch()) return;
    engine::logWarning("GameScene", "the connection was lost during an online match; it ends");
    NetworkManager::getInstance()->matchReady = false;
    endOnlineMatch(playerLeftNotice);
}

void GameScene::cbOnlineOppDisconnected(engine::CustomEvent* /*event*/) {
    if (opponentLeftNotice != nullptr) opponentLeftNotice->setVisible(true);
    disconnectNoticeShown = true;
}

void GameScene::cbPlayerDisconnected(engine::CustomEvent* /*event*/) {
    if (playerLeftNotice != nullptr) playerLeftNotice->setVisible(true);
    disconnectNoticeShown = true;
}

void GameScene::dismissDisconnectNotice() {
    disconnectNoticeShown = false;
    if (opponentLeftNotice != nullptr) opponentLeftNotice->setVisible(false);
    if (playerLeftNotice != nullptr) playerLeftNotice->setVisible(false);
    GameStateManager* state = GameStateManager::getInstance();
    state->setCurrentGameMode(core::SINGLE_PLAYER);
    state->setAiMode(core::EASY);
    state->resetWins();
    gameManager->setCurrentPlayerIndex(1);
    resetGame(nullptr);
}

void GameScene::cbOnConnectedToPhoton(engine::CustomEvent* /*event*/) {
    NetworkManager::getInstance()->connected = true;
}

void GameScene::cbOnDisconnectedToPhoton(engine::CustomEvent* /*event*/) {
    NetworkManager::getInstance()->connected = false;
    endMatchOnLostConnection();
}

void GameScene::handleAppBackground(engine::CustomEvent* /*event*/) {
    if (GameStateManager::getInstance()->getCurrentGameMode() == core::ONLINE) {
        acceptMpExitDialog(nullptr);
    }
}

// --- back key and exit dialogs -----------------------------------------------------------------

void GameScene::closeDialog(engine::Node*& dialog) {
    if (dialog == nullptr) return;
    dialog->removeFromParent(true);
    dialog = nullptr;
}

void GameScene::onAndroidBackButton() {
    if (gameExitPopUp != nullptr) {
        closeDialog(gameExitPopUp);
        runDeferredReset();
    } else {
        gameExitPopUp = GameExitPopUp::createScene();
        addChild(gameExitPopUp, kExitDialogZOrder);
    }
    closeDialog(mpExitPopUp);
}

void GameScene::acceptExitDialog(engine::CustomEvent* /*event*/) {
    // The background steps run first, so the sound switch and the names are saved.
    engine::Director::getInstance()->handleQuit();
}

void GameScene::declineExitDialog(engine::CustomEvent* /*event*/) {
    closeDialog(gameExitPopUp);
    initMirelPlistFIle();
    runDeferredReset();
}

void GameScene::openMpExitDialog(int action) {
    if (mpExitPopUp == nullptr) {
        mpExitPopUp = MultiplayerExitPopUp::createScene();
        addChild(mpExitPopUp, kExitDialogZOrder);
    }
    pendingMpExitAction = action;
}

// The room is left once: leaving a second time (as a room-left handling would) can fail on the
// server side and turn the state into "can't contact server".
void GameScene::acceptMpExitDialog(engine::CustomEvent* /*event*/) {
    closeDialog(mpExitPopUp);
    initMirelPlistFIle();
    const bool wasOnline = isOnlineMatch();
    if (wasOnline) {
        NetworkManager::getInstance()->leaveRoom();
        endOnlineMatch(opponentLeftNotice);
    }
    GameStateManager* state = GameStateManager::getInstance();
    if (pendingMpExitAction == 3) {
        state->setCurrentGameMode(core::SINGLE_PLAYER);
        resetGame(nullptr);
        SoundUtils::getInstance()->playEfxBtnClick();
    } else if (pendingMpExitAction == 2) {
        // The two-player choice waited for this confirmation before changing anything.
        state->setCurrentGameMode(core::TWO_PLAYER);
        state->resetWins();
        togglePvpButtons();
        resetGame(nullptr);
    }
}

void GameScene::declineMpExitDialog(engine::CustomEvent* /*event*/) {
    closeDialog(mpExitPopUp);
    initMirelPlistFIle();
}

// --- waiting overlay and search indicator ------------------------------------------------------

void GameScene::enableLoadingImage() {
    isLoadingImageShown = true;
    for (engine::Node* node : loadingImageNodes) node->setVisible(true);
    if (loadingCircle != nullptr) {
        loadingCircle->runAction(
            engine::actions::repeatForever(engine::actions::rotateBy(1.0f, 360.0f)));
    }
}

void GameScene::disableLoadingImage() {
    for (engine::Node* node : loadingImageNodes) node->setVisible(false);
    isLoadingImageShown = false;
}

void GameScene::cbRemoveLoadingImage(engine::CustomEvent* /*event*/) {
    disableLoadingImage();
}

// The search indicator's nodes are not built by this screen; each step skips what is missing.
void GameScene::enableSearchingForOppImage() {
    if (searchIndicatorButton != nullptr) searchIndicatorButton->setVisible(false);
    if (searchIndicatorPicture != nullptr) searchIndicatorPicture->setVisible(true);
    if (searchDotsText != nullptr) {
        searchDotsText->setVisible(true);
        searchDotsText->runAction(engine::actions::repeatForever(
            engine::actions::sequence({engine::actions::delay(0.2f),
                                       engine::actions::call([this] { animateSearchDots(); })})));
    }
}

void GameScene::disableSearchingForOppImage() {
    if (searchIndicatorButton != nullptr) searchIndicatorButton->setVisible(true);
    if (searchIndicatorPicture != nullptr) searchIndicatorPicture->setVisible(false);
    if (searchDotsText != nullptr) {
        searchDotsText->stopAllActions();
        searchDotsText->setVisible(false);
    }
}

void GameScene::animateSearchDots() {
    searchDotCount = searchDotCount > 2 ? 1 : searchDotCount + 1;
    if (searchDotsText != nullptr) {
        searchDotsText->setString(std::string(static_cast<std::size_t>(searchDotCount), '.'));
    }
}

}  // namespace gui

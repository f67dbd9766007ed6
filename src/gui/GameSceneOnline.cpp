// The game screen's online side: the start of an online game, the room and connection events, the
// disconnect pictures, going to the background; the back key with the two exit dialogs; the
// waiting overlay and the search indicator.
#include <string>

#include "NetworkManager.h"
#include "core/GameStateManager.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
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

void GameScene::cbRoomLeft(engine::CustomEvent* /*event*/) {
    isMultiplayer = false;
    NetworkManager::getInstance()->roomCreated = false;
    if (opponentLeftNotice != nullptr) opponentLeftNotice->setVisible(true);
    disconnectNoticeShown = true;
    NetworkManager::getInstance()->leaveRoom();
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

void GameScene::acceptMpExitDialog(engine::CustomEvent* /*event*/) {
    closeDialog(mpExitPopUp);
    initMirelPlistFIle();
    NetworkManager::getInstance()->leaveRoom();
    cbRoomLeft(nullptr);
    GameStateManager* state = GameStateManager::getInstance();
    if (pendingMpExitAction == 3) {
        state->setCurrentGameMode(core::SINGLE_PLAYER);
        resetGame(nullptr);
        SoundUtils::getInstance()->playEfxBtnClick();
    } else if (pendingMpExitAction == 2) {
        state->setCurrentGameMode(core::TWO_PLAYER);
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

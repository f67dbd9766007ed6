// The game screen's board: cells and screen positions, touches that become moves, the pieces with
// their animation and sound, the turn indicator, the computer's paced moves, the restore of a saved
// board and the opponent's moves handed over by the online side.
#include <charconv>
#include <cmath>
#include <string>

#include "NetworkManager.h"
#include "core/Config.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "platform/HostBridge.h"
#include "sound/SoundUtils.h"

namespace gui {

namespace {

constexpr const char* kTag = "GameScene";
constexpr engine::Color4 kTurnColour{255, 255, 0, 255};
constexpr engine::Color4 kWhite{255, 255, 255, 255};

core::GAME_MODE currentMode() {
    return GameStateManager::getInstance()->getCurrentGameMode();
}

}  // namespace

engine::Vec2 GameScene::getCellPositionForIndex(int index) const {
    const Level board = gameManager != nullptr ? gameManager->getCurrentLevel() : Level();
    const int width = board.getLevelWidth();
    const int height = board.getLevelHeight();
    const int cell = boardSideLength / width;
    const int half = cell / 2;
    const float x = boardOriginX + static_cast<float>(half + cell * (index % height));
    const float y = boardOriginY - static_cast<float>(half + cell * (index / width));
    return {x, y};
}

int GameScene::getCellIndexForPosition(engine::Vec2 point) const {
    const Level board = gameManager != nullptr ? gameManager->getCurrentLevel() : Level();
    const int width = board.getLevelWidth();
    const int height = board.getLevelHeight();
    const auto cell = static_cast<float>(boardSideLength / width);
    const float row =
        std::ceil((point.y - boardOriginY + static_cast<float>(height) * cell) / cell);
    const float column = std::ceil((point.x - boardOriginX) / cell);
    return static_cast<int>((static_cast<float>(height) - row) * static_cast<float>(height) +
                            (column - 1.0f));
}

bool GameScene::onTouchBegan(engine::Touch* touch) {
    if (lblModeChange != nullptr) lblModeChange->setOpacity(0);
    if (notificationBackground != nullptr) notificationBackground->setOpacity(0);
    if (isExitDialogOpen() || isLoadingImageShown) return false;
    if (winOverlayShown) {
        removeWinScreenPopUp(nullptr);
        return false;
    }
    if (disconnectNoticeShown) {
        dismissDisconnectNotice();
        return false;
    }
    if (isGameOver || gameManager == nullptr) return false;

    const int player = gameManager->getCurrentPlayerIndex();
    const bool computerToMove = currentMode() == core::SINGLE_PLAYER && player == 2;
    if (isOnlineMatch() && player != multiplayerPlayerIndex) return false;
    if (isTopMenuDown) {
        moveTopMenuUp();
        isTopMenuDown = false;
    }
    enableScoreBoardWithDelay(0.5f);
    if (gameManager->turnInProgress || computerToMove) return false;

    const Level board = gameManager->getCurrentLevel();
    const int side = boardSideLength * board.getLevelHeight() / board.getLevelWidth();
    const engine::Vec2 at = touch->getLocation();
    const bool inside = boardOriginX < at.x && at.x < boardOriginX + static_cast<float>(side) &&
                        boardOriginY - static_cast<float>(side) < at.y && at.y < boardOriginY;
    if (!inside) return false;

    const int index = getCellIndexForPosition(at);
    if (!gameManager->isValidMove(index)) return true;
    gameManager->turnInProgress = true;
    gameManager->updateGame(index);
    if (isOnlineMatch()) NetworkManager::getInstance()->sendUpdateEvent(index);
    return true;
}

void GameScene::updateCellImage(engine::CustomEvent* event) {
    const auto* payload =
        event != nullptr ? static_cast<std::string*>(event->getUserData()) : nullptr;
    int cell = -1;
    if (payload != nullptr) {
        const char* end = payload->data() + payload->size();
        const auto [rest, error] = std::from_chars(payload->data(), end, cell);
        if (error != std::errc() || rest != end) cell = -1;
    }
    if (cell < 0 || cell > 8 || gameManager == nullptr) {
        engine::logWarning(kTag, "a cell update without a cell 0..8; nothing drawn");
        return;
    }
    const int localPlayer = multiplayerPlayerIndex;
    const int mover = gameManager->getCurrentPlayerIndex();
    const engine::Vec2 centre = getCellPositionForIndex(cell);

    // The turn lock is released whatever happens to the picture: a missing frame (logged by the
    // sprite) must cost the picture, not every later move.
    runAction(
        engine::actions::sequence({engine::actions::delay(0.4f),
                                   engine::actions::call([this] { disableTurnInProgress(); })}));
    const std::string& icon = mover == 1 ? GUIIDs::IMG_ICON_X : GUIIDs::IMG_ICON_O;
    engine::Sprite* piece = engine::Sprite::createWithFrameName(icon + "_1.png");
    if (piece == nullptr) return;
    playPieceAnimation(piece, centre, icon);

    const bool silentOpponentPiece = currentMode() == core::ONLINE && mover != localPlayer;
    if (!silentOpponentPiece) {
        if (mover == 1) {
            SoundUtils::getInstance()->playEfxDrawX();
        } else {
            playEfxDrawO();
        }
    }
    addChild(piece, 0);
    placedSprites.push_back(piece);
}

void GameScene::playPieceAnimation(engine::Sprite* piece, engine::Vec2 position,
                                   const std::string& iconName) {
    piece->setPosition(position);
    std::vector<std::string> frames;
    for (int i = 1; i <= 4; ++i) frames.push_back(iconName + "_" + std::to_string(i) + ".png");
    engine::Animation* animation = engine::Animation::createWithFrameNames(frames, 0.06f, 1);
    if (animation != nullptr) piece->runAction(engine::actions::animate(animation));
}

void GameScene::playEfxDrawO() {
    SoundUtils::getInstance()->playEfxDrawO();
}

void GameScene::disableTurnInProgress() {
    if (gameManager != nullptr) gameManager->turnInProgress = false;
}

void GameScene::updateTurnIndicator(engine::CustomEvent* /*event*/) {
    // The computer may open inside GameManager::init, before the labels and the indicator exist;
    // whatever is missing is simply skipped (the indicator is placed when it is made).
    if (gameManager == nullptr) return;
    engine::Vec2 point{0.0f, 0.0f};
    engine::Text* mover = nullptr;
    engine::Text* waiter = nullptr;
    engine::Sprite* icon = nullptr;
    switch (gameManager->getCurrentPlayerIndex()) {
        case 1:
            icon = scoreIconX;
            mover = lblXPlayer;
            waiter = lblOPlayer;
            break;
        case 2:
            icon = scoreIconO;
            mover = lblOPlayer;
            waiter = lblXPlayer;
            break;
        default:
            break;
    }
    if (icon != nullptr && isChalkTheme()) point = icon->getPosition();
    if (mover != nullptr) {
        mover->setTextColor(kTurnColour);
        mover->setFontSize(28.0f);
    }
    if (waiter != nullptr) {
        waiter->setFontSize(24.0f);
        waiter->setTextColor(kWhite);
    }
    if (turnIndicator != nullptr) turnIndicator->setPosition(point);
}

void GameScene::cbPlayAiMove(engine::CustomEvent* /*event*/) {
    runAction(engine::actions::sequence({engine::actions::delay(core::Config::AI_PLAY_DELAY),
                                         engine::actions::call([this] { playAiMove(); })}));
}

void GameScene::playAiMove() {
    if (gameManager != nullptr) gameManager->playAiMove();
}

void GameScene::loadLevel() {
    GameStateManager* state = GameStateManager::getInstance();
    gameManager->setLevelData(state->getSavedLevel());
    state->restoreSavedLevel = false;
    restoredSavedLevel = true;
    const Level board = gameManager->getCurrentLevel();
    for (std::size_t i = 0; i < board.cells.size(); ++i) {
        const int value = board.cells[i];
        if (value == 0) continue;
        const std::string& icon = value == 2 ? GUIIDs::IMG_ICON_O : GUIIDs::IMG_ICON_X;
        engine::Sprite* piece = engine::Sprite::createWithFrameName(icon + "_4.png");
        if (piece == nullptr) continue;
        piece->setPosition(getCellPositionForIndex(static_cast<int>(i)));
        addChild(piece);
        placedSprites.push_back(piece);
    }
}

void GameScene::update(float /*deltaSeconds*/) {
    NetworkManager* network = NetworkManager::getInstance();
    network->update();
    // A connection lost without a word (an error reports no event) must still end the match, or
    // moves would go nowhere and the player would wait for ever.
    const State state = network->getState();
    const auto offline = [](int s) { return s == DISCONNECTING || s == DISCONNECTED; };
    if (offline(state) && !offline(lastNetworkState)) endMatchOnLostConnection();
    lastNetworkState = state;
    applyReceivedMove();
}

// The hand-over from the online side holds whatever a peer sent. A move is played only when it is
// a free cell 0..8 of a running online match, on the opponent's turn; anything else is dropped with
// a warning, so a stray or hostile value never reaches the board. A move that comes while this
// side's board is not ready for it yet (a result still being presented, the opening reset held
// back, the match still being set up) waits in the hand-over: the opponent's opening move of the
// next game must not be lost, or both sides would wait for each other for ever.
void GameScene::applyReceivedMove() {
    if (!isUpdateRecieved || gameManager == nullptr) return;
    const bool matchStarting = !isOnlineMatch() && NetworkManager::getInstance()->matchReady;
    const bool boardNotReady = isOnlineMatch() && (isGameOver || resetPendingAfterExitDialog);
    if (matchStarting || boardNotReady) return;

    const int cell = recievedUpdateData;
    isUpdateRecieved = false;
    const char* refusal = nullptr;
    if (!isOnlineMatch()) {
        refusal = "no online match is running";
    } else if (gameManager->getCurrentPlayerIndex() == multiplayerPlayerIndex) {
        refusal = "it is the local player's turn";
    } else if (cell < 0 || cell > 8) {
        refusal = "it is not a cell 0..8";
    } else if (!gameManager->isValidMove(cell)) {
        refusal = "the cell is taken";
    }
    if (refusal != nullptr) {
        engine::logWarning(
            kTag, "dropped the opponent's move to cell " + std::to_string(cell) + ": " + refusal);
        return;
    }
    gameManager->updateGame(cell);
}

}  // namespace gui

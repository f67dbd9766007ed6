// The game screen's end of a game: the strike-through line, the overlay with the winner's icons
// and text, its removal, and the board reset that starts every new game.
#include <string>

#include "core/Config.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/actions.h"
#include "engine/events.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "sound/SoundUtils.h"

namespace gui {

namespace {

constexpr float kElasticPeriod = 1.0f;

}  // namespace

// Schedules the end of a game. A win draws the line after 0.4 s and shows the overlay after
// WIN_SCREEN_DELAY; a draw skips the line and shows the overlay after 1 s. WIN_SCREEN_REMOVE_DELAY
// later the overlay is taken away.
void GameScene::showWinPopUp(engine::CustomEvent* event) {
    // The flag stays set until resetGame clears it, so a second result for the same board is
    // ignored.
    if (isGameOver) return;
    isGameOver = true;
    const auto* payload =
        event != nullptr ? static_cast<const std::string*>(event->getUserData()) : nullptr;
    // A missing or empty payload counts as a draw, as does one starting with '0'.
    const bool draw = payload == nullptr || payload->empty() || payload->front() == '0';

    // The line and the overlay belong to this game: if the board is reset before they are due
    // (a difficulty change, a new online game), they do nothing.
    const unsigned game = boardGeneration;
    float overlayDelay = 1.0f;
    if (!draw) {
        runAction(engine::actions::sequence(
            {engine::actions::delay(0.4f), engine::actions::call([this, game] {
                 // If the game ended at generation 7 and a new difficulty reset the board to 8,
                 // the captured 7 no longer matches and no line is drawn.
                 if (game == boardGeneration) addWinStrikeLog();
             })}));
        overlayDelay = core::Config::WIN_SCREEN_DELAY;
    }
    runAction(engine::actions::sequence(
        {engine::actions::delay(overlayDelay), engine::actions::call([this, game] {
             if (game != boardGeneration) return;
             addGameWinPopUp();
             // The removal needs its own number: addGameWinPopUp has just reset the board, which
             // normally raises boardGeneration, so the captured game value can no longer identify
             // this result.
             const unsigned overlay = ++overlayCounter;
             shownOverlay = overlay;
             runAction(engine::actions::sequence(
                 {engine::actions::delay(core::Config::WIN_SCREEN_REMOVE_DELAY),
                  engine::actions::call([this, overlay] {
                      // A later result's overlay is not this one's to take away.
                      if (!winOverlayShown || shownOverlay == overlay)
                          removeWinScreenPopUp(nullptr);
                  })}));
         })}));
}

void GameScene::addWinStrikeLog() {
    if (gameManager == nullptr || gameManager->getWinningCellIndexes().size() < 3) return;
    engine::Sprite* line = engine::Sprite::createWithFrameName("line.png");
    if (line == nullptr) return;
    addChild(line, 0);
    line->setPosition(getPosForWinStrikeLog());
    line->setRotation(getRotationForWinStrikeLog());
    // With the anchor on the top edge, growing the vertical scale from 0 extends the line away
    // from its start point.
    line->setAnchorPoint({0.5f, 1.0f});
    // Reads the position and rotation set above, so it has to follow them.
    playLogAnimation(line);
    // Listed with the placed sprites so that resetGame removes the line along with them.
    placedSprites.push_back(line);
    SoundUtils::getInstance()->playEfxWinLine();
}

engine::Vec2 GameScene::getPosForWinStrikeLog() const {
    const std::vector<int> cells = gameManager->getWinningCellIndexes();
    return cells.empty() ? engine::Vec2{} : getCellPositionForIndex(cells.front());
}

// Takes the direction from the first two winning cells, which must be in ascending order on a
// board numbered row by row from 0. Cells 3,4,5 give -90 for a row; 0,3,6 give 0 for a column;
// 0,4,8 give -45 and 2,4,6 give 45. The column 1,4,7 also has 4 second, but falls through to 0.
float GameScene::getRotationForWinStrikeLog() const {
    const std::vector<int> cells = gameManager->getWinningCellIndexes();
    if (cells.size() < 2) return 0.0f;
    const int a = cells[0];
    const int b = cells[1];
    if (b == a + 1) return -90.0f;
    if (b != 4) return 0.0f;
    if (a == 0) return -45.0f;
    if (a == 2) return 45.0f;
    return 0.0f;
}

void GameScene::playLogAnimation(engine::Sprite* line) {
    line->setScale(1.0f, 0.0f);
    engine::Vec2 start = line->getPosition();
    const float rotation = line->getRotation();
    float scaleY = 1.0f;
    // The exact comparisons work only while getRotation returns the very constants set from
    // getRotationForWinStrikeLog; a new angle there needs a branch here. Each branch shifts the
    // start back from the first cell, against the drawing direction: a column whose first cell is
    // at (100, 500) starts at (100, 555).
    if (rotation == -90.0f) {
        start.x -= 50.0f;
    } else if (rotation == 0.0f) {
        start.y += 55.0f;
    } else if (rotation == 45.0f) {
        start = start + engine::Vec2{40.0f, 40.0f};
        // Diagonals span a longer distance than rows and columns, so the line is stretched.
        scaleY = 1.3f;
    } else if (rotation == -45.0f) {
        start = start + engine::Vec2{-40.0f, 40.0f};
        scaleY = 1.3f;
    }
    line->setPosition(start);
    line->runAction(engine::actions::scaleTo(0.3f, 1.0f, scaleY));
}

void GameScene::addGameWinPopUp() {
    SoundUtils::getInstance()->playEfxYouLose();
    if (boardSprite != nullptr) boardSprite->setVisible(false);
    winOverlayShown = true;
    // Read before resetGame at the end puts the board data back for the next game.
    const int winner = gameManager->getWinningPlayerIndex();
    addTintOnWinScreen();
    if (winner == 1) {
        animateIconXOnWinScreen(1.0f, {240.0f, 450.0f});
        addLabelOnwinScreen("WINS!");
    } else if (winner == 2) {
        animateIconOonWinScreen(1.0f, {240.0f, 450.0f});
        addLabelOnwinScreen("WINS!");
    } else {
        // In a draw both icons share the overlay, each 85 to one side of the centre x of 240.
        animateIconXOnWinScreen(1.0f, {155.0f, 450.0f});
        animateIconOonWinScreen(1.0f, {325.0f, 450.0f});
        addLabelOnwinScreen("DRAW");
    }
    // The next board is prepared while boardSprite is hidden. The overlay survives because its
    // nodes are in winOverlayNodes, not placedSprites. With the game exit dialog open, the reset
    // waits for runDeferredReset.
    resetGame(nullptr);
}

void GameScene::addTintOnWinScreen() {
    engine::Sprite* tint = engine::Sprite::create(GUIIDs::IMG_POP_UP_TINT);
    if (tint == nullptr) return;
    tint->setPosition(240.0f, 400.0f);
    addChild(tint, 0);
    winOverlayNodes.push_back(tint);
}

namespace {

// The icon flies from its place on the scoreboard to `target`, growing from 0.3 to 1.5.
engine::Sprite* flyingIcon(engine::Node* screen, const std::string& icon,
                           const engine::Sprite* scoreIcon, float seconds, engine::Vec2 target) {
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(icon + "_4.png");
    if (sprite == nullptr) return nullptr;
    if (scoreIcon != nullptr) sprite->setPosition(scoreIcon->getPosition());
    sprite->setScale(0.3f);
    screen->addChild(sprite);
    // Growth and flight run side by side over the same time. The callers record the returned
    // sprite in winOverlayNodes so that it is removed with the overlay.
    sprite->runAction(engine::actions::spawn(
        {engine::actions::elasticOut(engine::actions::scaleTo(seconds, 1.5f), kElasticPeriod),
         engine::actions::elasticOut(engine::actions::moveTo(seconds, target), kElasticPeriod)}));
    return sprite;
}

}  // namespace

void GameScene::animateIconXOnWinScreen(float seconds, engine::Vec2 target) {
    if (engine::Sprite* icon = flyingIcon(this, GUIIDs::IMG_ICON_X, scoreIconX, seconds, target))
        winOverlayNodes.push_back(icon);
}

void GameScene::animateIconOonWinScreen(float seconds, engine::Vec2 target) {
    if (engine::Sprite* icon = flyingIcon(this, GUIIDs::IMG_ICON_O, scoreIconO, seconds, target))
        winOverlayNodes.push_back(icon);
}

void GameScene::addLabelOnwinScreen(const std::string& text) {
    engine::Text* label = engine::Text::create(text, "comicbd.ttf", 60.0f);
    label->setPosition(240.0f, 300.0f);
    addChild(label);
    label->setOpacity(0);
    label->setTextColor({236, 92, 82, 255});
    label->runAction(engine::actions::fadeIn(1.0f));
    winOverlayNodes.push_back(label);
}

void GameScene::removeWinScreenPopUp(engine::CustomEvent* /*event*/) {
    for (engine::Node* node : winOverlayNodes) node->removeFromParent(true);
    winOverlayNodes.clear();
    if (boardSprite != nullptr) boardSprite->setVisible(true);
    winOverlayShown = false;
    // The board was reset under the overlay, so a computer opening as player 2 makes its first
    // move only now, when the board is visible again.
    if (GameStateManager::getInstance()->getCurrentGameMode() == core::SINGLE_PLAYER &&
        gameManager != nullptr && gameManager->getCurrentPlayerIndex() == 2) {
        gameManager->playAiMove();
    }
}

// Clears the sprites and level data, refreshes the labels and turn indicator, and accepts results
// again. Tallies and game mode are not set here; callers change them first.
void GameScene::resetGame(engine::Ref* /*sender*/) {
    if (gameExitPopUp != nullptr) {
        // Run once the dialog closes, or the board would stay locked behind a finished game.
        resetPendingAfterExitDialog = true;
        return;
    }
    for (engine::Sprite* sprite : placedSprites) sprite->removeFromParent(true);
    placedSprites.clear();
    gameManager->resetLevelData();
    updateLabels();
    UpdatePlayerLabels();
    isGameOver = false;
    // Makes any line or overlay still waiting for the previous board do nothing.
    ++boardGeneration;
    updateTurnIndicator(nullptr);
}

void GameScene::resetLevel(engine::CustomEvent* /*event*/) {
    resetGame(nullptr);
}

void GameScene::runDeferredReset() {
    // The dialog pointer must already be null, as closeDialog leaves it; otherwise resetGame would
    // only postpone itself again.
    if (!resetPendingAfterExitDialog || gameExitPopUp != nullptr) return;
    resetPendingAfterExitDialog = false;
    resetGame(nullptr);
}

}  // namespace gui

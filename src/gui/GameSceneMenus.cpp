// The game screen's top menu (difficulty and two-player choices sliding over the scoreboard), the
// scoreboard fades, the mode-change notice and the pause button.
#include "NetworkManager.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "core/LocGUIID.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "gui/PauseMenu.h"
#include "platform/HostBridge.h"
#include "sound/SoundUtils.h"

namespace gui {

namespace {

constexpr float kSlideSeconds = 0.5f;
constexpr float kElasticPeriod = 1.0f;
constexpr engine::Color4 kWhite{255, 255, 255, 255};

// Caption colour of the selected option in each theme; themed() picks one when the caption is
// coloured, and unselected captions get kWhite instead.
struct Highlight {
    engine::Color4 chalk;
    engine::Color4 neon;
};
constexpr Highlight kEasyColour{{87, 227, 229, 255}, {0, 255, 255, 255}};
constexpr Highlight kMediumColour{{229, 227, 87, 255}, {255, 255, 0, 255}};
constexpr Highlight kHardColour{{228, 87, 87, 255}, {255, 0, 0, 255}};
constexpr Highlight kOfflineColour{{87, 227, 229, 255}, {0, 255, 255, 255}};
constexpr Highlight kOnlineColour{{116, 236, 104, 255}, {0, 255, 0, 255}};

engine::Color4 themed(const Highlight& colour) {
    return isChalkTheme() ? colour.chalk : colour.neon;
}

void setCaptionColour(engine::Text* caption, engine::Color4 colour) {
    if (caption != nullptr) caption->setTextColor(colour);
}

void setButtonEnabled(engine::Button* button, bool enabled) {
    if (button != nullptr) button->setEnabled(enabled);
}

core::GAME_MODE currentMode() {
    return GameStateManager::getInstance()->getCurrentGameMode();
}

// Slides `node` to the height `y`, keeping its own x.
void slideTo(engine::Node* node, float y, bool easeOut) {
    if (node == nullptr) return;
    // A slide still running would keep writing the position and fight the new one.
    node->stopAllActions();
    // Only the height is shared: each node goes to its own current x, so one call per node moves a
    // row of buttons without collapsing it onto a single point.
    engine::TimedAction* move = engine::actions::moveTo(kSlideSeconds, {node->getPosition().x, y});
    node->runAction(easeOut ? engine::actions::elasticOut(move, kElasticPeriod)
                            : engine::actions::elasticIn(move, kElasticPeriod));
}

}  // namespace

// Toggles the menu. Opening fades the scoreboard out, slides the menu down and shows the option
// set for the current mode: difficulties in single-player, offline and online in the others.
// Closing slides it up and brings the scoreboard back.
void GameScene::showTopMenu(engine::Ref* /*sender*/) {
    if (disconnectNoticeShown || isExitDialogOpen()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    // The arrow stays locked for the 1.0 s until the sequence at the end, which outlasts the 0.5 s
    // slide, so a second press cannot reverse the menu halfway. In two-player mode both arrow
    // helpers return early and the button is left as it is.
    disableArrowButton();
    if (isTopMenuDown) {
        moveTopMenuUp();
        isTopMenuDown = false;
        // The delay equals the slide time, so the scoreboard fades in once the menu has cleared
        // its place.
        enableScoreBoardWithDelay(0.5f);
        if (currentMode() == core::TWO_PLAYER) enablePvpRoot();
    } else {
        disableScoreBoard();
        enableDifficultyFrame();
        if (currentMode() == core::SINGLE_PLAYER) {
            // The other set is hidden explicitly because both sets share one frame and one menu
            // position.
            disablePvpRoot();
            enableAiRoot();
        } else {
            disableAiRoot();
            enablePvpRoot();
        }
    }
    runAction(engine::actions::sequence(
        {engine::actions::delay(1.0f), engine::actions::call([this] { enableArrowButton(); })}));
}

// Moves the frame to the full shown position but gives buttons and captions only its height.
// isTopMenuDown is not touched here or in moveTopMenuUp, so whoever calls them must update the
// flag, or the next toggle goes the wrong way.
void GameScene::moveTopMenuDown() {
    if (topMenuFrame != nullptr) {
        topMenuFrame->stopAllActions();
        topMenuFrame->runAction(engine::actions::elasticOut(
            engine::actions::moveTo(kSlideSeconds, topMenuShownPosition), kElasticPeriod));
    }
    for (engine::Button* button : topMenuButtons) slideTo(button, topMenuShownPosition.y, true);
    for (engine::Node* caption : menuLabels) slideTo(caption, topMenuShownPosition.y, true);
    runAction(
        engine::actions::sequence({engine::actions::delay(kSlideSeconds),
                                   engine::actions::call([this] { enableTopMenuButtons(); })}));
}

void GameScene::moveTopMenuUp() {
    // Buttons lock before anything moves, so an option sliding away cannot be chosen.
    disableTopMenuButtons();
    if (topMenuFrame != nullptr) {
        topMenuFrame->stopAllActions();
        topMenuFrame->runAction(engine::actions::elasticIn(
            engine::actions::moveTo(kSlideSeconds, topMenuHiddenPosition), kElasticPeriod));
    }
    for (engine::Button* button : topMenuButtons) slideTo(button, topMenuHiddenPosition.y, false);
    for (engine::Node* caption : menuLabels) slideTo(caption, topMenuHiddenPosition.y, false);
}

// Unlike the two move methods, this one keeps isTopMenuDown itself, and the check makes a repeated
// call harmless.
void GameScene::enableDifficultyFrame() {
    if (isTopMenuDown) return;
    moveTopMenuDown();
    isTopMenuDown = true;
}

// The top-menu buttons are usable only from the end of a slide down to the start of the next slide
// up, and the selected option stays disabled even then: the highlight steps alone would enable the
// other options while the menu is still moving, and the end of the slide would enable the selected
// one again.
void GameScene::disableTopMenuButtons() {
    topMenuUsable = false;
    // This list is used without a null check, so it must hold only existing buttons; the single
    // members such as btnEasy may be null because they go through setButtonEnabled.
    for (engine::Button* button : topMenuButtons) button->setEnabled(false);
}

void GameScene::enableTopMenuButtons() {
    // Must be set before the toggles below, which read it: with the flag still false they would
    // disable each option they handle.
    topMenuUsable = true;
    for (engine::Button* button : topMenuButtons) button->setEnabled(true);
    // The loop has just enabled every button, the selected one included; the toggles then disable
    // the selected one again. They have to come after the loop.
    toggleAiButtons();
    togglePvpButtons();
}

namespace {

// Captions are found by name under the LBL_PARENT child, not through members. The list holds
// pointers because an initializer_list of std::string would copy each name. A missing parent or
// caption is skipped.
void setCaptionsVisible(engine::Node* screen, std::initializer_list<const std::string*> names,
                        bool visible) {
    engine::Node* parent = screen->getChildByName(LocGUIID::LBL_PARENT);
    if (parent == nullptr) return;
    for (const std::string* name : names) {
        if (engine::Node* caption = parent->getChildByName(*name)) caption->setVisible(visible);
    }
}

// Works on the direct children and leaves the root's own visibility flag alone.
void setChildrenVisible(engine::Node* root, bool visible) {
    if (root == nullptr) return;
    for (engine::Node* child : root->getChildren()) child->setVisible(visible);
}

}  // namespace

// Also switches the shared frame to the difficulty picture. disableAiRoot does not switch it back,
// so the picture stays until enablePvpRoot sets its own; hide one set and show the other as a
// pair.
void GameScene::enableAiRoot() {
    if (topMenuFrame != nullptr) topMenuFrame->setSpriteFrame(GUIIDs::IMG_DIFF_FRAME);
    toggleAiButtons();
    setChildrenVisible(aiButtonsRoot, true);
    setCaptionsVisible(this, {&LocGUIID::LBL_EASY, &LocGUIID::LBL_MEDIUM, &LocGUIID::LBL_HARD},
                       true);
}

void GameScene::disableAiRoot() {
    setChildrenVisible(aiButtonsRoot, false);
    setCaptionsVisible(this, {&LocGUIID::LBL_EASY, &LocGUIID::LBL_MEDIUM, &LocGUIID::LBL_HARD},
                       false);
}

void GameScene::enablePvpRoot() {
    if (topMenuFrame != nullptr) topMenuFrame->setSpriteFrame(GUIIDs::IMG_PVP_FRAME);
    togglePvpButtons();
    setChildrenVisible(pvpButtonsRoot, true);
    setCaptionsVisible(this, {&LocGUIID::LBL_OFFLINE, &LocGUIID::LBL_ONLINE}, true);
}

void GameScene::disablePvpRoot() {
    setChildrenVisible(pvpButtonsRoot, false);
    setCaptionsVisible(this, {&LocGUIID::LBL_OFFLINE, &LocGUIID::LBL_ONLINE}, false);
}

// Uses the difficulty as an index into three parallel lists, so EASY, MEDIUM and HARD must be 0, 1
// and 2 in button order. With difficulty 1, btnMedium is disabled and lblMedium gets its theme
// colour, while the other two captions turn white and their buttons follow topMenuUsable.
void GameScene::toggleAiButtons() {
    const core::AI_MODE difficulty = GameStateManager::getInstance()->getAiMode();
    // A difficulty outside the range leaves buttons and captions as they were.
    if (difficulty < core::EASY || difficulty > core::HARD) return;
    // Named initializer_lists keep their backing arrays alive until the end of the function, and
    // since they have no index operator the loop reads them through begin().
    const std::initializer_list<engine::Button*> buttons = {btnEasy, btnMedium, btnHard};
    const std::initializer_list<engine::Text*> captions = {lblEasy, lblMedium, lblHard};
    const std::initializer_list<Highlight> colours = {kEasyColour, kMediumColour, kHardColour};
    for (int i = 0; i < 3; ++i) {
        const bool selected = i == difficulty;
        setButtonEnabled(buttons.begin()[i], !selected && topMenuUsable);
        setCaptionColour(captions.begin()[i], selected ? themed(colours.begin()[i]) : kWhite);
    }
}

// Starts a fresh single-player game at the difficulty named by the pressed button. A sender that
// is not a node keeps the stored difficulty, but the tallies and the board are still reset.
void GameScene::changeAiMode(engine::Ref* sender) {
    if (disconnectNoticeShown || isLoadingImageShown || isExitDialogOpen()) return;
    GameStateManager* state = GameStateManager::getInstance();
    state->resetWins();
    state->setCurrentGameMode(core::SINGLE_PLAYER);
    SoundUtils::getInstance()->playEfxBtnClick();
    if (const auto* button = dynamic_cast<const engine::Node*>(sender)) {
        updateAiMode(button->getName());
    }
    // Runs after the new difficulty is stored, or the highlight would stay on the old option.
    toggleAiButtons();
    // Player index 1 opens the game; index 2 is the one for which removeWinScreenPopUp calls
    // playAiMove in single-player mode.
    gameManager->setCurrentPlayerIndex(1);
    resetGame(nullptr);
    if (isTopMenuDown) {
        moveTopMenuUp();
        isTopMenuDown = false;
    }
    enableScoreBoardWithDelay(0.5f);
}

// A name that matches none of the three buttons leaves the difficulty unchanged.
void GameScene::updateAiMode(const std::string& buttonName) {
    GameStateManager* state = GameStateManager::getInstance();
    if (buttonName == GUIIDs::BTN_AI_MODE_EASY) {
        state->setAiMode(core::EASY);
    } else if (buttonName == GUIIDs::BTN_AI_MODE_MEDIUM) {
        state->setAiMode(core::MEDIUM);
    } else if (buttonName == GUIIDs::BTN_AI_MODE_HARD) {
        state->setAiMode(core::HARD);
    }
}

// The button of the current mode is disabled and its caption coloured; the other one is offered in
// white. In single-player neither is selected, so nothing is changed here.
void GameScene::togglePvpButtons() {
    switch (currentMode()) {
        case core::TWO_PLAYER:
            setButtonEnabled(btnOffline, false);
            setButtonEnabled(btnOnline, topMenuUsable);
            setCaptionColour(lblOnline, kWhite);
            setCaptionColour(lblOffline, themed(kOfflineColour));
            break;
        case core::ONLINE:
            setButtonEnabled(btnOffline, topMenuUsable);
            setButtonEnabled(btnOnline, false);
            setCaptionColour(lblOffline, kWhite);
            setCaptionColour(lblOnline, themed(kOnlineColour));
            break;
        default:
            break;
    }
}

// Offline switches the mode at once. Online only raises the waiting overlay through updatePvpMode;
// the mode becomes ONLINE later, in cbCreateOnlineGame, so the toggle below still highlights the
// old mode.
void GameScene::changePvpMode(engine::Ref* sender) {
    if (disconnectNoticeShown || isLoadingImageShown || isExitDialogOpen()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    const auto* button = dynamic_cast<const engine::Node*>(sender);
    // During an online match the two-player choice only asks: the mode, the tallies and the board
    // change once the online exit dialog is confirmed, and a decline leaves the match untouched.
    if (button != nullptr && button->getName() == GUIIDs::BTN_OFFLINE && isOnlineMatch()) {
        // Action 2 tells acceptMpExitDialog to switch to two-player mode, clear the tallies and
        // reset the board.
        openMpExitDialog(2);
        if (isTopMenuDown) {
            moveTopMenuUp();
            isTopMenuDown = false;
        }
        enableScoreBoardWithDelay(0.5f);
        return;
    }
    GameStateManager::getInstance()->resetWins();
    if (button != nullptr) updatePvpMode(button->getName());
    togglePvpButtons();
    resetGame(nullptr);
    // For the online choice updatePvpMode has already raised the menu and cleared the flag, so
    // this slide is only for the remaining cases.
    if (isTopMenuDown) {
        moveTopMenuUp();
        isTopMenuDown = false;
    }
    enableScoreBoardWithDelay(0.5f);
}

void GameScene::updatePvpMode(const std::string& buttonName) {
    if (buttonName == GUIIDs::BTN_OFFLINE) {
        GameStateManager::getInstance()->setCurrentGameMode(core::TWO_PLAYER);
    } else if (buttonName == GUIIDs::BTN_ONLINE) {
        SoundUtils::getInstance()->playEfxBtnClick();
        if (isTopMenuDown) {
            moveTopMenuUp();
            isTopMenuDown = false;
        }
        enableScoreBoardWithDelay(0.5f);
        // From here isLoadingImageShown blocks changeAiMode, changePvpMode and goToMenu until
        // disableLoadingImage clears it.
        enableLoadingImage();
    }
}

void GameScene::disableArrowButton() {
    if (currentMode() == core::TWO_PLAYER) return;
    setButtonEnabled(btnArrow, false);
}

void GameScene::enableArrowButton() {
    if (currentMode() == core::TWO_PLAYER) return;
    setButtonEnabled(btnArrow, true);
}

// --- scoreboard ---------------------------------------------------------------------------------

void GameScene::stopPendingScoreBoardFadeIn() {
    // The sequence does not clear this handle when it ends, so it may refer to a fade-in that has
    // already run.
    if (scoreBoardFadeInAction) stopAction(scoreBoardFadeInAction.get());
    scoreBoardFadeInAction = nullptr;
}

void GameScene::disableScoreBoard() {
    // Cancelled first, because a fade-in still waiting would bring the scoreboard back over the
    // open menu.
    stopPendingScoreBoardFadeIn();
    disableLabels();
    for (engine::Node* node :
         std::initializer_list<engine::Node*>{scoreBoard, scoreIconO, scoreIconX, turnIndicator}) {
        if (node == nullptr) continue;
        // A fade-in in progress would otherwise compete with the fade-out for the same opacity.
        node->stopAllActions();
        node->runAction(engine::actions::fadeOut(0.1f));
    }
}

void GameScene::disableLabels() {
    for (engine::Text* label :
         {lblPlayerOneWins, lblPlayerTwoWins, lblTies, lblXPlayer, lblOPlayer}) {
        if (label == nullptr) continue;
        label->stopAllActions();
        label->runAction(engine::actions::fadeOut(0.1f));
    }
}

void GameScene::enableScoreBoard() {
    enableLabels(0.3f);
    for (engine::Node* node :
         std::initializer_list<engine::Node*>{scoreBoard, scoreIconO, scoreIconX, turnIndicator}) {
        if (node != nullptr) node->runAction(engine::actions::fadeIn(0.3f));
    }
}

void GameScene::enableLabels(float fadeSeconds) {
    for (engine::Text* label :
         {lblPlayerOneWins, lblPlayerTwoWins, lblTies, lblXPlayer, lblOPlayer}) {
        if (label != nullptr) label->runAction(engine::actions::fadeIn(fadeSeconds));
    }
}

// Only the latest fade-in waits: an earlier one still pending is replaced, so stopping "the"
// pending fade-in when the menu comes down really stops every one of them.
void GameScene::enableScoreBoardWithDelay(float delaySeconds) {
    stopPendingScoreBoardFadeIn();
    engine::TimedAction* fadeIn =
        engine::actions::sequence({engine::actions::delay(delaySeconds),
                                   engine::actions::call([this] { enableScoreBoard(); })});
    // Kept so that the next call, or disableScoreBoard, can stop this sequence while it is still
    // waiting.
    scoreBoardFadeInAction = fadeIn;
    runAction(fadeIn);
}

void GameScene::enableModeChangePopUp() {
    for (engine::Node* node :
         std::initializer_list<engine::Node*>{lblModeChange, notificationBackground}) {
        if (node == nullptr) continue;
        // An earlier run leaves the nodes at opacity 0, so they are made opaque again first. The
        // notice then stays 2 s and fades for 1 s; a repeat within those 3 s stops the old
        // sequence and starts the count anew.
        node->setOpacity(255);
        node->stopAllActions();
        node->runAction(engine::actions::sequence(
            {engine::actions::delay(2.0f), engine::actions::fadeOut(1.0f)}));
    }
}

// --- pause --------------------------------------------------------------------------------------

void GameScene::goToMenu(engine::Ref* /*sender*/) {
    if (isLoadingImageShown) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    // Tested before the open-dialog check below, so a press while the online exit dialog is up
    // keeps that dialog and sets its pending action to 3. Accepting then returns to a
    // single-player game on this screen; the pause menu is not opened.
    if (isOnlineMatch()) {
        openMpExitDialog(3);
        return;
    }
    if (mpExitPopUp != nullptr || winOverlayShown || disconnectNoticeShown ||
        gameExitPopUp != nullptr) {
        return;
    }
    // A result on its way to the overlay would be saved as a finished board and announced again
    // after the resume; a second press while leaving would start a second scene change.
    if (isGameOver || leavingScreen || engine::Director::getInstance()->isInTransition()) return;
    GameStateManager* state = GameStateManager::getInstance();
    // Level and player index are stored before the scene is replaced, while this screen's
    // gameManager is still at hand.
    state->setSavedLevel(gameManager->getCurrentLevel());
    state->setSavedPlayerIndex(gameManager->getCurrentPlayerIndex());
    leavingScreen = true;
    engine::Director::getInstance()->replaceScene(PauseMenu::createScene());
}

}  // namespace gui

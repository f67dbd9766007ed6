/*
 * Builds the pause screen from layout placeholders, animates it, and turns presses and the back
 * key into one scene change. Entry loads the theme's sprite sheet, then creates the elements; the
 * resume button comes before the other three because it fixes the centre they start from and later
 * collapse into. The end of the scene transition starts the outward motion, whose last step
 * enables the buttons. Two flags guard the exit: wayOutChosen shuts out further input as soon as a
 * choice is made, and sceneChangeStarted lets only one replacement reach the director.
 */
#include "gui/PauseMenu.h"

#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "gui/MainMenuScene.h"
#include "sound/SoundUtils.h"

namespace {

constexpr float kElasticPeriod = 1.0f;
constexpr float kOutSeconds = 1.0f;
constexpr float kInSeconds = 0.5f;
constexpr float kCircleInPeriod = 0.5f;
// Gap between one element's start and the next one's, in both directions. It is shorter than
// either flight, so neighbouring flights overlap.
constexpr float kStagger = 0.1f;
constexpr float kBgFadeInSeconds = 0.1f;
// Has to outlast the whole collapse. The last element, the main menu button, starts after three
// staggers (0.3 s) and flies for 0.5 s, so it is done at about 0.8 s. Raising kStagger or
// kInSeconds means raising this too, or the scene changes in mid-flight.
constexpr float kCollapseSeconds = 0.9f;
constexpr int kBgZOrder = -100;

}  // namespace

engine::Scene* PauseMenu::createScene() {
    return gui::createLayoutScene<PauseMenu>("PauseMenu");
}

// The sheet must be in the frame cache before any element asks for a frame by name, and
// createResumeButton must run before the other buttons because it sets centerPosition. The buttons
// are disabled last, once all four exist.
void PauseMenu::onEnter() {
    engine::Node::onEnter();
    intmirelpilistFile();
    initBtnCallbackMapping();
    addBackButtonListener();
    createBgCircle();
    createBg();
    createResumeButton();
    createResetButton();
    createMainMenuButton();
    createVolumeButton();
    disableButtons();
    if (volumeOffStick != nullptr) {
        volumeOffStick->setVisible(!GameStateManager::getInstance()->isSFXEnabled());
    }
}

void PauseMenu::onEnterTransitionFinished() {
    engine::Node::onEnterTransitionFinished();
    animateElementsOut();
}

// --- set-up ----------------------------------------------------------------------------------

void PauseMenu::intmirelpilistFile() {
    // The theme prefix goes on the sheet's path, while the frame names used further down are the
    // same for each theme.
    engine::Director::getInstance()->getSpriteFrameCache().addSheet(gui::getThemePrefix() +
                                                                    gui::GUIIDs::PAUSE_MENU_PLIST);
}

// The order matches the callbacks pushed in initBtnCallbacks: entry 0 is reset in both lists, 1
// volume, 2 resume, 3 main menu. A new button needs an entry at the same place in both.
void PauseMenu::initBtnGUIIIDs() {
    btnNames.push_back(gui::GUIIDs::NAME_RESET_BUTTON);
    btnNames.push_back(gui::GUIIDs::NAME_VOLUME_BUTTON);
    btnNames.push_back(gui::GUIIDs::NAME_RESUME_BUTTON);
    btnNames.push_back(gui::GUIIDs::NAME_MAINMENU_BUTTON);
}

void PauseMenu::initBtnCallbacks() {
    btnCallbacks.emplace_back([this] { cbResetGame(); });
    btnCallbacks.emplace_back([this] { toggleSound(); });
    btnCallbacks.emplace_back([this] { cbResumeGame(); });
    btnCallbacks.emplace_back([this] { cbGoToMainMenu(); });
}

void PauseMenu::addBackButtonListener() {
    engine::KeyListener* listener = engine::KeyListener::create();
    listener->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        onKeyReleased(key, event);
    };
    engine::Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(
        listener, this);
}

void PauseMenu::createBgCircle() {
    bgCircle = engine::Sprite::createWithFrameName(gui::GUIIDs::IMG_PAUSEMENU_CIRCLE);
    // Without the frame the menu goes on without a circle; bgCircle stays null and the animations
    // test for that.
    if (bgCircle == nullptr) return;
    bgCircle->setPosition(placeholderPosition("tint"));
    addChild(bgCircle);
    bgCircle->setScale(0.0f);
}

void PauseMenu::createBg() {
    engine::Sprite* background =
        engine::Sprite::create(gui::getThemePrefix() + gui::GUIIDs::IMG_MAINMENU_BKG);
    if (background == nullptr) return;
    background->setPosition(placeholderPosition("tint"));
    // The background is added after the circle, so it needs the low z order to be drawn behind it
    // and the buttons.
    addChild(background, kBgZOrder);
    background->setOpacity(0);
    background->runAction(engine::actions::fadeIn(kBgFadeInSeconds));
}

void PauseMenu::createResumeButton() {
    centerPosition = placeholderPosition("center");
    // Shifting the stored centre, not just the resume button, keeps the start and collapse point
    // of the other elements under that button. A placeholder at y 400 gives 380 with the neon
    // theme.
    if (isNeon()) centerPosition.y -= 20.0f;
    resumeButton = addFrameButton(gui::GUIIDs::IMG_RESUME_BUTTON, gui::GUIIDs::NAME_RESUME_BUTTON,
                                  centerPosition);
    resumeButton->setScale(0.0f);
}

void PauseMenu::createResetButton() {
    resetPosition = placeholderPosition("reset");
    resetButton = addFrameButton(gui::GUIIDs::IMG_RESET_BUTTON, gui::GUIIDs::NAME_RESET_BUTTON,
                                 resetPosition);
    // The home stays in resetPosition for the flight out; the button itself waits at the centre at
    // scale 0.
    resetButton->setPosition(centerPosition);
    resetButton->setScale(0.0f);
}

void PauseMenu::createMainMenuButton() {
    mainMenuPosition = placeholderPosition("menu");
    // This offset applies to each theme, and the neon one is added on top when the button flies
    // out.
    mainMenuPosition.y += 5.0f;
    mainMenuButton = addFrameButton(gui::GUIIDs::IMG_MAINMENU_BUTTON,
                                    gui::GUIIDs::NAME_MAINMENU_BUTTON, mainMenuPosition);
    mainMenuButton->setPosition(centerPosition);
    mainMenuButton->setScale(0.0f);
}

void PauseMenu::createVolumeButton() {
    volumePosition = placeholderPosition("feedback");
    volumeOffStick = engine::Sprite::createWithFrameName(gui::GUIIDs::IMG_VOLUME_OFF_BUTTON);
    // Added after the button, so the mark is drawn over it.
    volumeButton = addFrameButton(gui::GUIIDs::IMG_VOLUME_BUTTON, gui::GUIIDs::NAME_VOLUME_BUTTON,
                                  volumePosition);
    if (volumeOffStick != nullptr) addChild(volumeOffStick);
    volumeButton->setPosition(centerPosition);
    volumeButton->setScale(0.0f);
    // The mark gets the same start as its button, so the two fly as one.
    if (volumeOffStick != nullptr) {
        volumeOffStick->setPosition(centerPosition);
        volumeOffStick->setScale(0.0f);
    }
}

engine::Button* PauseMenu::addFrameButton(const std::string& frame, const std::string& name,
                                          engine::Vec2 position) {
    engine::Button* button = engine::Button::create();
    button->setName(name);
    button->loadTextures(frame, frame, frame, engine::Button::TextureSource::Frame);
    button->setPosition(position);
    button->addClickListener([this](engine::Ref* sender) { onClick(sender); });
    addChild(button);
    return button;
}

engine::Vec2 PauseMenu::placeholderPosition(const std::string& name) const {
    const engine::Node* placeholder = getChildByName(name);
    if (placeholder == nullptr) {
        engine::logError("PauseMenu", "the layout has no placeholder " + name + "; using (0, 0)");
        return {};
    }
    return placeholder->getPosition();
}

bool PauseMenu::isNeon() const {
    return gui::getThemePrefix() == gui::GUIIDs::THEME_NEON;
}

// --- animations ------------------------------------------------------------------------------

void PauseMenu::flyOut(engine::Node* node, engine::Vec2 target) {
    if (node == nullptr) return;
    namespace act = engine::actions;
    // Two separate actions run side by side with the same length and period, so growth and flight
    // stay in step.
    node->runAction(act::elasticOut(act::scaleTo(kOutSeconds, 1.0f), kElasticPeriod));
    node->runAction(act::elasticOut(act::moveTo(kOutSeconds, target), kElasticPeriod));
}

// An element still flying out (a press soon after the menu appeared) stops first, so its out motion
// cannot land it back home after the collapse.
void PauseMenu::flyIn(engine::Node* node) const {
    if (node == nullptr) return;
    namespace act = engine::actions;
    node->stopAllActions();
    // Both motions last equally long, so the element reaches scale 0 just as it arrives at the
    // centre.
    node->runAction(act::elasticIn(act::scaleTo(kInSeconds, 0.0f), kElasticPeriod));
    node->runAction(act::elasticIn(act::moveTo(kInSeconds, centerPosition), kElasticPeriod));
}

void PauseMenu::animateElementsOut() {
    namespace act = engine::actions;
    // The resume button and the circle already stand at their homes, so they only grow, and they
    // start at once without a stagger.
    const auto grow = [](engine::Node* node) {
        if (node == nullptr) return;
        node->runAction(act::elasticOut(act::scaleTo(kOutSeconds, 1.0f), kElasticPeriod));
    };
    grow(resumeButton);
    grow(bgCircle);
    // The sequence runs on the menu, not on an element, so stopping an element's actions leaves it
    // alone. Main menu starts at 0.1 s, reset at 0.2 s and volume with its mark at 0.3 s. The
    // buttons work from 0.4 s although the volume button is in flight until about 1.3 s.
    runAction(act::sequence({
        act::delay(kStagger),
        act::call([this] { animateMainMenuButtonOut(); }),
        act::delay(kStagger),
        act::call([this] { animateResetButtonOut(); }),
        act::delay(kStagger),
        act::call([this] { animateVolumeButtonOut(); }),
        act::call([this] { animateVolumeOffStickOut(); }),
        act::delay(kStagger),
        act::call([this] { enableButtons(); }),
    }));
}

void PauseMenu::animateMainMenuButtonOut() {
    engine::Vec2 target = mainMenuPosition;
    // Works on a copy, so mainMenuPosition keeps its value. With a placeholder at y 100 the stored
    // home is 105 and the neon target 95.
    if (isNeon()) target.y -= 10.0f;
    flyOut(mainMenuButton, target);
}

void PauseMenu::animateResetButtonOut() {
    engine::Vec2 target = resetPosition;
    if (isNeon()) target = target + engine::Vec2{5.0f, -10.0f};
    flyOut(resetButton, target);
}

void PauseMenu::animateVolumeButtonOut() {
    engine::Vec2 target = volumePosition;
    if (isNeon()) target.y += 5.0f;
    flyOut(volumeButton, target);
}

void PauseMenu::animateVolumeOffStickOut() {
    engine::Vec2 target = volumePosition;
    // Must stay equal to the shift in animateVolumeButtonOut, or the mark would land beside its
    // button.
    if (isNeon()) target.y += 5.0f;
    flyOut(volumeOffStick, target);
}

void PauseMenu::animateElementsIn() {
    namespace act = engine::actions;
    // The circle takes 1 s to grow but the buttons work after 0.4 s, so it may still be growing;
    // its old action is stopped so that two scalings do not compete.
    if (bgCircle != nullptr) {
        bgCircle->stopAllActions();
        bgCircle->runAction(act::elasticIn(act::scaleTo(kInSeconds, 0.0f), kCircleInPeriod));
    }
    // The elements leave in the reverse of the order they came: volume with its mark, reset, then
    // main menu.
    runAction(act::sequence({
        act::call([this] { disableButtons(); }),
        act::delay(kStagger),
        act::call([this] { animateVolumeButtonIn(); }),
        act::call([this] { animateVolumeOffStickIn(); }),
        act::delay(kStagger),
        act::call([this] { animateResetButtonIn(); }),
        act::delay(kStagger),
        act::call([this] { animateMainMenuButtonIn(); }),
    }));
}

void PauseMenu::animateMainMenuButtonIn() {
    flyIn(mainMenuButton);
}

void PauseMenu::animateResetButtonIn() {
    flyIn(resetButton);
}

void PauseMenu::animateVolumeButtonIn() {
    flyIn(volumeButton);
}

void PauseMenu::animateVolumeOffStickIn() {
    flyIn(volumeOffStick);
}

void PauseMenu::enableButtons() {
    setButtonsEnabled(true);
}

void PauseMenu::disableButtons() {
    setButtonsEnabled(false);
}

void PauseMenu::setButtonsEnabled(bool enabled) {
    // This reaches the buttons only. The back key does not look at the enabled state and is held
    // off by wayOutChosen alone.
    for (engine::Button* button : {volumeButton, mainMenuButton, resumeButton, resetButton}) {
        if (button != nullptr) button->setEnabled(enabled);
    }
}

// --- button handlers ---------------------------------------------------------------------------

bool PauseMenu::chooseWayOut() {
    // A press refused because of a running transition does not set the flag, so a later press can
    // still succeed. Once set, the flag is not cleared again here.
    if (wayOutChosen || engine::Director::getInstance()->isInTransition()) return false;
    wayOutChosen = true;
    return true;
}

void PauseMenu::cbResumeGame() {
    if (!chooseWayOut()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    // Run as an action, so the scene is not replaced while the button's own click handler is still
    // executing.
    runAction(engine::actions::sequence({engine::actions::call([this] { resumeGame(); })}));
}

void PauseMenu::cbResetGame() {
    if (!chooseWayOut()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    runAction(engine::actions::sequence({engine::actions::call([this] { resetGame(); })}));
}

void PauseMenu::cbGoToMainMenu() {
    if (!chooseWayOut()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    namespace act = engine::actions;
    runAction(act::sequence({
        act::call([this] { animateElementsIn(); }),
        act::delay(kCollapseSeconds),
        act::call([this] { goToMainMenu(); }),
    }));
}

void PauseMenu::toggleSound() {
    // The choice to leave also freezes the sound switch, so it cannot flip during the collapse.
    if (wayOutChosen) return;
    GameStateManager* state = GameStateManager::getInstance();
    const bool wasOn = state->isSFXEnabled();
    state->setSfxEnabled(!wasOn);
    // The old state is the mark's new visibility: effects that were on are now off, so the mark
    // appears.
    if (volumeOffStick != nullptr) volumeOffStick->setVisible(wasOn);
}

void PauseMenu::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
    if (key != engine::KeyCode::Back) return;
    if (!chooseWayOut()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    resumeGame();
}

// --- leaving -----------------------------------------------------------------------------------

bool PauseMenu::mayChangeScene() {
    // This cannot test wayOutChosen instead: the handlers set that flag before the leaving method
    // runs, so each button's own exit would be refused.
    if (sceneChangeStarted) {
        engine::logWarning("PauseMenu", "already leaving; a second scene change is refused");
        return false;
    }
    if (engine::Director::getInstance()->isInTransition()) {
        engine::logWarning("PauseMenu", "the director is changing scenes; not leaving");
        return false;
    }
    sceneChangeStarted = true;
    // Covers a leaving method called directly, without a handler: presses and the back key are
    // shut out then too.
    wayOutChosen = true;
    return true;
}

void PauseMenu::resumeGame() {
    if (!mayChangeScene()) return;
    // Set only after the guard has passed, so a refused call leaves no restore request behind, and
    // before the game scene is created, so the request is in place whenever that scene reads it.
    GameStateManager::getInstance()->restoreSavedLevel = true;
    engine::Director::getInstance()->replaceScene(gui::GameScene::createScene());
}

void PauseMenu::resetGame() {
    if (!mayChangeScene()) return;
    engine::Director::getInstance()->replaceSceneWithFade(gui::GameScene::createScene(), 0.0f);
}

void PauseMenu::goToMainMenu() {
    if (!mayChangeScene()) return;
    engine::Director::getInstance()->replaceSceneWithFade(MainMenuScene::createScene(), 0.0f);
}

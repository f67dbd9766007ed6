/*
 * Builds the menu on entering the stage, then runs it from four sources: the per-frame update,
 * button taps, named events and the back key. Every way into a game ends in leaveForGame, where
 * the leaving flag lets the first one through and turns later ones away. searchPopup and exitPopUp
 * double as state: while either is set, the menu buttons do nothing. The online game takes the
 * longest path: CBBtnOnline opens the search pop-up, and named events then lead to
 * cancelMultiplayerSearch, startGameWithBot or onRoomJoined.
 */
#include "gui/MainMenuScene.h"

#include "NetworkManager.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/sprite.h"
#include "gui/GameExitPopUp.h"
#include "gui/GameScene.h"
#include "gui/LayoutScreen.h"
#include "gui/MultiplayerSearchPopup.h"
#include "sound/SoundUtils.h"

namespace {

// Seconds in a failed connection state after which the menu connects again (strictly more).
constexpr float kReconnectDelay = 2.0f;

constexpr float kButtonTitleSize = 28.0f;
constexpr float kButtonZoomOnPress = -0.1f;
constexpr float kConnectionTextSize = 24.0f;
constexpr int kConnectionTextZOrder = 2;
constexpr int kBackgroundZOrder = -100;

}  // namespace

engine::Scene* MainMenuScene::createScene() {
    return MainMenuScene::create();
}

void MainMenuScene::onEnter() {
    engine::Scene::onEnter();
    NetworkManager* network = NetworkManager::getInstance();
    if (!network->connected) network->connect();

    reconnectTimer = 0.0f;
    visibleSize = engine::Director::getInstance()->getVisibleSize();
    searchPopup = nullptr;
    // Height of the first button, lowered by each addMenuButton call. With a visible height of 720
    // it starts at 400.
    nextButtonY = static_cast<float>(static_cast<double>(visibleSize.height) / 1.8);

    // The order matters: visibleSize is set before anything is placed, the sheets are loaded
    // before the title and buttons ask for frames by name, and the three button calls fill the
    // menu from top to bottom.
    intmirelpilistFile();
    createBkg();
    createSinglePlayerButton();
    createTitle();
    createTwoPlayerButton();
    createOnlineButton();
    createConnectionText();
    initListeners(this);
    addBackButtonListener();
    scheduleUpdate();
}

// --- set-up -------------------------------------------------------------------------------------

std::string MainMenuScene::getThemePrefix() const {
    return gui::getThemePrefix();
}

void MainMenuScene::intmirelpilistFile() {
    engine::SpriteFrameCache& frames = engine::Director::getInstance()->getSpriteFrameCache();
    const std::string prefix = getThemePrefix();
    frames.addSheet(prefix + "MainMenu.plist");
    frames.addSheet(prefix + "MainMenuScene.plist");
    frames.addSheet(prefix + "MainMenuScene_gray.plist");
}

void MainMenuScene::createBkg() {
    engine::Sprite* background =
        engine::Sprite::create(getThemePrefix() + gui::GUIIDs::IMG_MAINMENU_BKG);
    if (background == nullptr) return;  // the texture cache has logged the missing picture
    background->setPosition(visibleSize.width * 0.5f, visibleSize.height * 0.5f);
    addChild(background);
    background->setLocalZOrder(kBackgroundZOrder);
}

void MainMenuScene::createSinglePlayerButton() {
    addMenuButton("1 Player", {-50.0f, -10.0f}, "singlePlayerButton.png", "singlePlayerButton.png",
                  &MainMenuScene::CBSinglePlayer);
}

void MainMenuScene::createTitle() {
    engine::Sprite* title = engine::Sprite::createWithFrameName("Title.png");
    if (title == nullptr) return;  // logged by the sprite
    title->setPosition(visibleSize.width * 0.5f,
                       static_cast<float>(static_cast<double>(visibleSize.height) / 1.1));
    addChild(title);
}

void MainMenuScene::createTwoPlayerButton() {
    addMenuButton("2 Player", {-50.0f, 10.0f}, "twoPlayerButton.png", "twoPlayerButton.png",
                  &MainMenuScene::CBBtnTwoPlayer);
}

void MainMenuScene::createOnlineButton() {
    // The one button whose pointer is kept, because update switches it with the connection, and
    // the one with a separate picture for its disabled state in the chalk theme.
    onlineButton = addMenuButton("Online Mode", {-10.0f, 0.0f}, "onlineButton.png",
                                 "onlineButton_gray.png", &MainMenuScene::CBBtnOnline);
}

void MainMenuScene::createConnectionText() {
    // Starts empty; update writes the state name into it every frame.
    connectionText = engine::Text::create("", gui::GUIIDs::FONT_CHALK, kConnectionTextSize);
    connectionText->setPosition(visibleSize.width * 0.5f, visibleSize.height * 0.1f);
    addChild(connectionText, kConnectionTextZOrder);
}

// Places a button at nextButtonY, then moves that value down by a tenth of the screen height plus
// the button's own height. With a height of 720 and buttons 80 high the step is 152, so the three
// land at 400, 248 and 96 before the neon offset. The offset shifts this button alone, as
// nextButtonY never takes it in.
engine::Button* MainMenuScene::addMenuButton(const std::string& title, engine::Vec2 neonOffset,
                                             const std::string& chalkNormal,
                                             const std::string& chalkDisabled,
                                             void (MainMenuScene::*handler)(engine::Ref*)) {
    engine::Button* button = engine::Button::create();
    button->setTitleText(title);
    engine::Vec2 position{visibleSize.width * 0.5f, nextButtonY};
    if (getThemePrefix() == gui::GUIIDs::THEME_NEON) {
        position.x += neonOffset.x;
        position.y += neonOffset.y;
    }
    const bool chalk = getThemePrefix() == gui::GUIIDs::THEME_CHALK;
    const std::string& neonPicture = gui::GUIIDs::IMG_TRANSPARENT_LARGE_BUTTON;
    updateButtonData(button, chalk ? chalkNormal : neonPicture, chalk ? chalkNormal : neonPicture,
                     chalk ? chalkDisabled : neonPicture, engine::Button::TextureSource::Frame,
                     position);
    button->addClickListener([this, handler](engine::Ref* sender) { (this->*handler)(sender); });
    // Read after updateButtonData has loaded the pictures, so that the step uses the height of the
    // finished button.
    const double height = static_cast<double>(button->getContentSize().height);
    nextButtonY = static_cast<float>(static_cast<double>(nextButtonY) -
                                     (static_cast<double>(visibleSize.height) * 0.1 + height));
    addChild(button);
    return button;
}

void MainMenuScene::updateButtonData(engine::Button* button, std::string normal,
                                     std::string pressed, std::string disabled,
                                     engine::Button::TextureSource resourceKind,
                                     engine::Vec2 position) {
    button->setTitleColor({0, 0, 0});
    button->setTitleFontName(gui::GUIIDs::FONT_CHALK);
    button->setTitleFontSize(kButtonTitleSize);
    button->setZoomScale(kButtonZoomOnPress);
    button->loadTextures(normal, pressed, disabled, resourceKind);
    button->setPosition(position);
}

// --- per frame ----------------------------------------------------------------------------------

void MainMenuScene::update(float deltaSeconds) {
    NetworkManager* network = NetworkManager::getInstance();
    network->update();
    const State state = network->getState();

    // Time adds up only while the state is a failed one, and the test is strict: at exactly 2.0 s
    // it waits one more frame. The reset after connect gives each attempt a new delay instead of a
    // call in every frame.
    if (state == DISCONNECTING || state == DISCONNECTED) {
        reconnectTimer += deltaSeconds;
        if (reconnectTimer > kReconnectDelay) {
            network->connect();
            reconnectTimer = 0.0f;
        }
    }

    // Only a change reaches the button: the state is polled every frame.
    const bool ready = state == CONNECTED;
    if (onlineButton != nullptr && onlineButton->isEnabled() != ready) {
        onlineButton->setEnabled(ready);
        ++onlineButtonSwitches;
    }

    if (connectionText != nullptr) connectionText->setString(getStateName(state));
}

// --- buttons ------------------------------------------------------------------------------------

bool MainMenuScene::canLeave() const {
    // The event handlers that start a game test this and not acceptsButtons, because the search
    // pop-up is still up when its outcome arrives.
    return !leaving && !engine::Director::getInstance()->isInTransition();
}

bool MainMenuScene::acceptsButtons() const {
    return canLeave() && exitPopUp == nullptr && searchPopup == nullptr;
}

bool MainMenuScene::leaveForGame(core::GAME_MODE mode) {
    if (!canLeave()) return false;
    // Set before the game scene is built, so a tap or event that comes later is refused by
    // canLeave.
    leaving = true;
    engine::Director::getInstance()->replaceSceneWithFade(gui::GameScene::createScene(mode), 0.0f);
    return true;
}

void MainMenuScene::CBSinglePlayer(engine::Ref* /*sender*/) {
    if (!acceptsButtons()) return;
    // Set before leaveForGame, which creates the game scene at once. startGameWithBot enters the
    // same mode without touching this flag.
    GameStateManager::getInstance()->restoreSavedLevel = true;
    SoundUtils::getInstance()->playEfxBtnClick();
    leaveForGame(core::SINGLE_PLAYER);
}

void MainMenuScene::CBBtnTwoPlayer(engine::Ref* /*sender*/) {
    if (!acceptsButtons()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    leaveForGame(core::TWO_PLAYER);
}

// One search at a time: while a pop-up is shown (a double tap included) the buttons do nothing.
void MainMenuScene::CBBtnOnline(engine::Ref* /*sender*/) {
    if (!acceptsButtons()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    showSearchPopup(MultiplayerSearchPopup::createPopup());
}

void MainMenuScene::showSearchPopup(engine::Node* popup) {
    if (popup == nullptr) return;
    // Blocks the buttons through acceptsButtons until cancelMultiplayerSearch or a new onEnter
    // clears it.
    searchPopup = popup;
    addChild(popup);
}

// --- named events -------------------------------------------------------------------------------

void MainMenuScene::initEventStrings() {
    // These names and the handlers in initEventHandlers stand in the same order, seven each: the
    // third name, EVENT_ON_JOINED_ROOM, goes with onRoomJoined. An entry added or moved in one
    // list has to be added or moved in the other.
    eventNames.emplace_back(core::Events::EVENT_OPPONENT_SEARCH_CANCEL);
    eventNames.emplace_back(core::Events::EVENT_START_GAME_WITH_BOT);
    eventNames.emplace_back(core::Events::EVENT_ON_JOINED_ROOM);
    eventNames.emplace_back(core::Events::EVENT_ON_DISCONNECTED);
    eventNames.emplace_back(core::Events::EVENT_ON_CONNECTED);
    eventNames.emplace_back(core::Events::EVENT_ACCEPT_EXIT_POPUP);
    eventNames.emplace_back(core::Events::EVENT_DECLINE_EXIT_POPUP);
}

void MainMenuScene::initEventHandlers() {
    eventHandlers.emplace_back([this](engine::CustomEvent*) { cancelMultiplayerSearch(); });
    eventHandlers.emplace_back([this](engine::CustomEvent*) { startGameWithBot(); });
    eventHandlers.emplace_back([this](engine::CustomEvent* event) { onRoomJoined(event); });
    eventHandlers.emplace_back(
        [this](engine::CustomEvent* event) { cbOnDisconnectedToPhoton(event); });
    eventHandlers.emplace_back(
        [this](engine::CustomEvent* event) { cbOnConnectedToPhoton(event); });
    eventHandlers.emplace_back([this](engine::CustomEvent* event) { acceptExitPopUp(event); });
    eventHandlers.emplace_back([this](engine::CustomEvent* event) { declineExitPopUp(event); });
}

// Ends the network side according to how far it got, then drops the pop-up. When its time runs out
// the pop-up has already abandoned the search, but when the app goes to the background it posts
// just the event, so the join is cancelled or the room left here. A repeated event finds
// searchPopup null and removes nothing.
void MainMenuScene::cancelMultiplayerSearch() {
    NetworkManager* network = NetworkManager::getInstance();
    const State state = network->getState();
    if (state == JOINING) {
        network->cancelJoinRoom();
    } else if (state == JOINED) {
        network->leaveRoom();
    }
    if (searchPopup != nullptr) {
        searchPopup->removeFromParent();
        searchPopup = nullptr;
    }
}

void MainMenuScene::startGameWithBot() {
    if (!canLeave()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    leaveForGame(core::SINGLE_PLAYER);
}

void MainMenuScene::onRoomJoined(engine::CustomEvent* event) {
    // The event's user data points to the player count: with 1 the search goes on, with 2 the
    // match starts, and a missing count is ignored.
    const auto* playersInRoom = static_cast<const int*>(event->getUserData());
    if (playersInRoom == nullptr || *playersInRoom != 2) return;
    // A menu already on its way to a game must not hand that game an online match.
    if (!canLeave()) return;
    // Raised before startGame; the search pop-up reads it too and stops its countdown, so it does
    // not post a bot game as well.
    NetworkManager::getInstance()->matchReady = true;
    startGame();
}

void MainMenuScene::cbOnDisconnectedToPhoton(engine::CustomEvent* /*event*/) {
    // onEnter reads this flag to decide whether to connect; update goes by the polled state
    // instead.
    NetworkManager::getInstance()->connected = false;
}

void MainMenuScene::cbOnConnectedToPhoton(engine::CustomEvent* /*event*/) {
    NetworkManager::getInstance()->connected = true;
}

void MainMenuScene::acceptExitPopUp(engine::CustomEvent* /*event*/) {
    // An answer with no question open is ignored, so a stray event cannot end the program.
    if (exitPopUp == nullptr) return;
    engine::Director::getInstance()->handleQuit();
}

void MainMenuScene::declineExitPopUp(engine::CustomEvent* /*event*/) {
    if (exitPopUp == nullptr) return;
    exitPopUp->removeFromParent();
    exitPopUp = nullptr;
}

void MainMenuScene::startGame() {
    if (!canLeave()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    // The same mode as CBBtnTwoPlayer; what differs is matchReady, which onRoomJoined sets just
    // before.
    leaveForGame(core::TWO_PLAYER);
}

// --- back key -----------------------------------------------------------------------------------

void MainMenuScene::addBackButtonListener() {
    if (backKeyListener != nullptr) return;  // bound to the menu: it stays for every later entry
    backKeyListener = engine::KeyListener::create();
    backKeyListener->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        onKeyReleased(key, event);
    };
    engine::Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(
        backKeyListener, this);
}

void MainMenuScene::onKeyReleased(engine::KeyCode key, engine::Event* /*event*/) {
    if (key != engine::KeyCode::Back) return;
    handleBackButton();
}

// Takes the cases in turn: the room is left first, then a search pop-up ends the handling, an open
// question is closed, and otherwise a new one opens. It tests canLeave and not acceptsButtons,
// since the key must still work while the question is open.
void MainMenuScene::handleBackButton() {
    if (!canLeave()) return;
    SoundUtils::getInstance()->playEfxBtnClick();
    NetworkManager::getInstance()->leaveRoom();
    if (searchPopup != nullptr) return;
    if (exitPopUp != nullptr) {
        exitPopUp->removeFromParent();
        exitPopUp = nullptr;
        return;
    }
    exitPopUp = GameExitPopUp::createScene();
    addChild(exitPopUp, kExitPopUpZOrder);
}

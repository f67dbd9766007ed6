// The game screen's construction: what it builds when it enters the stage, what it does when the
// entry transition ends, its labels, its event table and its key handling.
#include "gui/GameScene.h"

#include "NetworkManager.h"
#include "core/Events.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "core/LocGUIID.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "platform/HostBridge.h"
#include "sound/SoundUtils.h"

namespace gui {

namespace {

constexpr const char* kTag = "GameScene";
// Marks the name label of the player to move, together with font size 28; the other label is white
// at 24.
constexpr engine::Color4 kTurnColour{255, 255, 0, 255};
constexpr engine::Color4 kWhite{255, 255, 255, 255};

}  // namespace

engine::Scene* GameScene::createScene(core::GAME_MODE mode) {
    // Stored before the layout is loaded, because the build steps read the mode back from the
    // manager: createArrow makes no arrow in two-player mode.
    GameStateManager::getInstance()->setCurrentGameMode(mode);
    return createScene();
}

engine::Scene* GameScene::createScene() {
    return createLayoutScene<GameScene>("GameScene");
}

GameScene::~GameScene() = default;

std::string GameScene::getThemePrefix() const {
    return gui::getThemePrefix();
}

void GameScene::initMirelPlistFIle() {
    engine::Director::getInstance()->getSpriteFrameCache().addSheet(getThemePrefix() +
                                                                    GUIIDs::GAME_PLAY_PLIST);
}

// --- entering the stage -----------------------------------------------------------------------

void GameScene::onEnter() {
    // First half of the set-up: pictures, buttons, listeners and the board. What depends on the
    // player to move, such as the turn indicator, waits for onEnterTransitionFinished.
    engine::Node::onEnter();
    // Both roots must exist before the createBtn steps below, which add their buttons to them
    // instead of to the screen.
    aiButtonsRoot = engine::Node::create();
    pvpButtonsRoot = engine::Node::create();

    // Has to come before the build steps: they create sprites and buttons by frame name, and those
    // frames are found in this theme's sheet.
    initMirelPlistFIle();
    createBkg();
    createWoodInBG();
    createScoreBoard();
    createGameBoard();
    createPauseButton();
    createDifficultyFrame();
    createArrow();

    aiButtonsRoot->setPosition(0.0f, 0.0f);
    addChild(aiButtonsRoot, 1);
    createBtnEasy();
    createBtnMedium();
    createBtnHard();
    createOnlineOppDisconnectedBg();

    pvpButtonsRoot->setPosition(0.0f, 0.0f);
    addChild(pvpButtonsRoot, 1);
    createBtnOffline();
    createLoadingImage();

    // Registered before the board is reset or loaded, since a cell update is delivered
    // synchronously and one posted earlier would find no handler here.
    initEvents();
    registerTouchListener();
    SoundUtils::getInstance()->preloadCommonEffects();
    gameExitPopUp = nullptr;
    mpExitPopUp = nullptr;
    registerKeyListener();

    gameManager = std::make_unique<GameManager>();
    gameManager->resetLevelData();
    // Cleared before the possible load, so that a value from an earlier entry cannot send
    // startPlay down its resume path.
    restoredSavedLevel = false;
    if (GameStateManager::getInstance()->restoreSavedLevel) loadLevel();

    showLocalizedTexts(this);

    winOverlayShown = false;
    disconnectNoticeShown = false;
    isTopMenuDown = true;
    isGameOver = false;
    isLoadingImageShown = false;
    pendingMpExitAction = 0;
    lastNetworkState = NetworkManager::getInstance()->getState();

    // Comes last, so that no frame update sees the fields above before they have their start
    // values.
    scheduleUpdate();
}

void GameScene::onEnterTransitionFinished() {
    engine::Node::onEnterTransitionFinished();
    removeSplashScreen();
    // The next steps depend on this order. startPlay settles who is to move, initLabels finds the
    // name labels, and only then can createCurrentTurnIndicator place itself and colour the right
    // label.
    startPlay();
    initLabels();
    if (lblModeChange != nullptr) lblModeChange->setOpacity(0);
    createCurrentTurnIndicator();
    enableScoreBoardWithDelay(0.5f);
    // onEnter sets the flag, because createDifficultyFrame puts the menu frame at its shown
    // position; so the menu is visible during the transition and leaves here.
    if (isTopMenuDown) {
        moveTopMenuUp();
        isTopMenuDown = false;
    }
    disablePvpRoot();
    toggleAiButtons();
    engine::Director::getInstance()->purgeUnusedTextures();

    NetworkManager* network = NetworkManager::getInstance();
    // The match may have been made before this screen opened. The player who created the room is
    // number 1 and the one who joined is number 2; both are set before the handler runs, which is
    // called directly and so gets a null event.
    if (network->matchReady) {
        isMultiplayer = true;
        multiplayerPlayerIndex = network->roomCreated ? 1 : 2;
        cbCreateOnlineGame(nullptr);
    }
}

void GameScene::onExit() {
    engine::Node::onExit();
    // Stopped before the children go, as a fade-in still pending would act on score board nodes
    // that are no longer on the screen.
    stopPendingScoreBoardFadeIn();
    removeAllChildren(true);
}

// Starts a fresh game through init unless a board was restored and the saved player is 1 or 2. A
// restored board with a saved player of 0, for example, also goes through init.
void GameScene::startPlay() {
    const int savedPlayer = GameStateManager::getInstance()->getSavedPlayerIndex();
    if (!restoredSavedLevel || (savedPlayer != 1 && savedPlayer != 2)) {
        gameManager->init();
        return;
    }
    // A board brought back from the pause menu goes on with the player who was to move when it
    // was left; the first-move rule is for fresh boards only. A computer that was about to move
    // is asked again, with its usual pause.
    gameManager->turnInProgress = false;
    gameManager->setCurrentPlayerIndex(savedPlayer);
    // The computer is player 2. With a saved player of 1, or in another mode, nothing is triggered
    // and the board waits for a move.
    if (GameStateManager::getInstance()->getCurrentGameMode() == core::SINGLE_PLAYER &&
        savedPlayer == 2) {
        cbPlayAiMove(nullptr);
    }
}

// --- build steps --------------------------------------------------------------------------------

engine::Vec2 GameScene::placeholderPosition(const std::string& name) const {
    // Looks among the direct children only. A missing placeholder does not stop the build: the
    // element is still made, but lands at the origin.
    const engine::Node* node = getChildByName(name);
    if (node == nullptr) {
        engine::logError(kTag, "the layout has no placeholder '" + name + "'; using (0, 0)");
        return {};
    }
    return node->getPosition();
}

engine::Text* GameScene::findLabel(const std::string& name) const {
    // Null when the widget is missing and also when it is not a text, so callers test the result
    // before using it.
    auto* text = dynamic_cast<engine::Text*>(getChildByName(name));
    if (text == nullptr) engine::logError(kTag, "the layout has no text widget '" + name + "'");
    return text;
}

engine::Button* GameScene::makeFrameButton(const std::string& frame, const std::string& name,
                                           engine::Vec2 position) {
    // The same frame serves all three button states, so a press does not change the picture. The
    // frame name is looked up in the loaded sheets, not as a file.
    engine::Button* button =
        engine::Button::create(frame, frame, frame, engine::Button::TextureSource::Frame);
    button->setName(name);
    button->setPosition(position);
    return button;
}

void GameScene::createBkg() {
    engine::Sprite* background =
        engine::Sprite::create(getThemePrefix() + GUIIDs::IMG_MAINMENU_BKG);
    // The background is a picture file of its own with the theme prefix. At -100 it lies below the
    // board, which uses the same placeholder at -99.
    if (background != nullptr) {
        background->setPosition(placeholderPosition("backGround"));
        addChild(background, -100);
    }
    // Starts transparent, and at a fixed point instead of a layout placeholder, so moving nodes in
    // the layout does not move it.
    notificationBackground = engine::Sprite::createWithFrameName("Notification_bg.png");
    if (notificationBackground != nullptr) {
        notificationBackground->setPosition(240.0f, 400.0f);
        notificationBackground->setOpacity(0);
        addChild(notificationBackground, -1);
    }
}

void GameScene::createWoodInBG() {
    engine::Sprite* wood = engine::Sprite::createWithFrameName(GUIIDs::GAME_BG_WOOD);
    if (wood == nullptr) return;
    engine::Vec2 position = placeholderPosition("wood");
    // Themes other than chalk have the wood 15 higher: a placeholder at y 100 gives 115. Only the
    // local copy changes, not the placeholder.
    if (!isChalkTheme()) position.y += 15.0f;
    wood->setPosition(position);
    addChild(wood, -90);
}

// Score field and both icons start at opacity 0 and stay so through the transition;
// onEnterTransitionFinished then asks for them to appear. A missing frame leaves its pointer null,
// which createCurrentTurnIndicator checks for the icons.
void GameScene::createScoreBoard() {
    scoreBoard = engine::Sprite::createWithFrameName(GUIIDs::IMG_STAT_FIELD);
    if (scoreBoard != nullptr) {
        scoreBoard->setPosition(placeholderPosition("scoreBoard"));
        scoreBoard->setOpacity(0);
        addChild(scoreBoard, -99);
    }
    scoreIconX = engine::Sprite::createWithFrameName(GUIIDs::IMG_ICON_X + "_4.png");
    if (scoreIconX != nullptr) {
        scoreIconX->setPosition(placeholderPosition("x"));
        scoreIconX->setScale(0.3f);
        scoreIconX->setOpacity(0);
        addChild(scoreIconX, -90);
    }
    scoreIconO = engine::Sprite::createWithFrameName(GUIIDs::IMG_ICON_O + "_4.png");
    if (scoreIconO != nullptr) {
        scoreIconO->setPosition(placeholderPosition("o"));
        scoreIconO->setScale(0.3f);
        scoreIconO->setOpacity(0);
        addChild(scoreIconO, -90);
    }
}

void GameScene::createGameBoard() {
    boardSprite = engine::Sprite::createWithFrameName(GUIIDs::IMG_BOARD);
    if (boardSprite == nullptr) return;
    boardSprite->setPosition(placeholderPosition("backGround"));
    addChild(boardSprite, -99);
}

void GameScene::createPauseButton() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // Only the height comes from the layout. The button is centred on the visible width, so a
    // width of 480 puts it at x 240 wherever the placeholder stands.
    engine::Button* pause = makeFrameButton(GUIIDs::IMG_PAUSE, "pauseButton",
                                            {visible.width * 0.5f, placeholderPosition("pause").y});
    pause->addClickListener([this](engine::Ref* sender) { goToMenu(sender); });
    addChild(pause, 0);
}

void GameScene::createDifficultyFrame() {
    const engine::Vec2 scorePosition = placeholderPosition("scoreBoard");
    // Both resting places of the top menu are recorded before the frame is created, so they are
    // valid even if its picture is missing. Hidden is 200 above shown: y 700 becomes 900, with x
    // unchanged.
    topMenuShownPosition = scorePosition;
    topMenuHiddenPosition = {scorePosition.x, scorePosition.y + 200.0f};
    topMenuFrame = engine::Sprite::createWithFrameName(GUIIDs::IMG_DIFF_FRAME);
    if (topMenuFrame == nullptr) return;
    topMenuFrame->setPosition(topMenuShownPosition);
    addChild(topMenuFrame, -99);
}

void GameScene::createArrow() {
    // Set to null first, because two-player mode returns without making an arrow; code using
    // btnArrow has to allow for that.
    btnArrow = nullptr;
    if (GameStateManager::getInstance()->getCurrentGameMode() == core::TWO_PLAYER) return;
    btnArrow = makeFrameButton(GUIIDs::IMG_ARROW, "btnArrow", placeholderPosition("arrow"));
    btnArrow->addClickListener([this](engine::Ref* sender) { showTopMenu(sender); });
    addChild(btnArrow, 0);
}

void GameScene::createBtnEasy() {
    // The three difficulty buttons share one click handler, changeAiMode, and are told apart by
    // the name given here.
    btnEasy = makeFrameButton(GUIIDs::IMG_TRANSPARENT_SMALL_BUTTON, GUIIDs::BTN_AI_MODE_EASY,
                              placeholderPosition("easyBtn"));
    btnEasy->addClickListener([this](engine::Ref* sender) { changeAiMode(sender); });
    aiButtonsRoot->addChild(btnEasy, 1);
    // The list fills in the order of the calls in onEnter: easy, medium, hard, then offline.
    topMenuButtons.push_back(btnEasy);
}

void GameScene::createBtnMedium() {
    btnMedium = makeFrameButton(GUIIDs::IMG_TRANSPARENT_SMALL_BUTTON, GUIIDs::BTN_AI_MODE_MEDIUM,
                                placeholderPosition("mediumBtn"));
    btnMedium->addClickListener([this](engine::Ref* sender) { changeAiMode(sender); });
    aiButtonsRoot->addChild(btnMedium, 1);
    topMenuButtons.push_back(btnMedium);
}

void GameScene::createBtnHard() {
    btnHard = makeFrameButton(GUIIDs::IMG_TRANSPARENT_SMALL_BUTTON, GUIIDs::BTN_AI_MODE_HARD,
                              placeholderPosition("hardBtn"));
    btnHard->addClickListener([this](engine::Ref* sender) { changeAiMode(sender); });
    aiButtonsRoot->addChild(btnHard, 1);
    topMenuButtons.push_back(btnHard);
}

// Prepares both disconnect notices invisibly, so that showing one later needs no loading. At
// z-order 100 they are above the loading image (10) and the buttons.
void GameScene::createOnlineOppDisconnectedBg() {
    const engine::Vec2 position = placeholderPosition("backGround");
    opponentLeftNotice = engine::Sprite::create(getThemePrefix() + GUIIDs::IMG_OPP_DC_BG);
    if (opponentLeftNotice != nullptr) {
        opponentLeftNotice->setPosition(position);
        opponentLeftNotice->setVisible(false);
        addChild(opponentLeftNotice, 100);
    }
    playerLeftNotice = engine::Sprite::create(getThemePrefix() + GUIIDs::IMG_PLAYER_DC_BG);
    if (playerLeftNotice != nullptr) {
        playerLeftNotice->setPosition(position);
        playerLeftNotice->setVisible(false);
        addChild(playerLeftNotice, 100);
    }
}

void GameScene::createBtnOffline() {
    // One identifier is used both for the button and for its placeholder. They do not clash,
    // because the placeholder is a direct child of the screen and the button sits under
    // pvpButtonsRoot.
    btnOffline = makeFrameButton(GUIIDs::IMG_TRANSPARENT_LARGE_BUTTON, GUIIDs::BTN_OFFLINE,
                                 placeholderPosition(GUIIDs::BTN_OFFLINE));
    btnOffline->addClickListener([this](engine::Ref* sender) { changePvpMode(sender); });
    pvpButtonsRoot->addChild(btnOffline, 1);
    topMenuButtons.push_back(btnOffline);
}

void GameScene::createLoadingImage() {
    const engine::Vec2 position = placeholderPosition("backGround");
    engine::Sprite* tint = engine::Sprite::create(GUIIDs::IMG_POP_UP_TINT);
    loadingCircle = engine::Sprite::createWithFrameName(GUIIDs::IMG_LOADING_CIRCLE);
    engine::Text* waiting = engine::Text::create("Loading . . .", GUIIDs::FONT_CHALK, 40.0f);
    // Offset from the centre, 10 to the right and 110 down: a centre of (240, 400) gives (250,
    // 290). The loop below leaves this node's position alone for that reason, while the circle and
    // the tint go to the centre itself.
    waiting->setPosition(position + engine::Vec2{10.0f, -110.0f});
    for (engine::Node* node : std::initializer_list<engine::Node*>{loadingCircle, tint, waiting}) {
        // The two sprites are null when their pictures are missing; the list then holds only the
        // nodes that exist.
        if (node == nullptr) continue;
        if (node != waiting) node->setPosition(position);
        addChild(node, 10);
        loadingImageNodes.push_back(node);
    }
    // Called after the loop, once loadingImageNodes is complete.
    disableLoadingImage();
}

void GameScene::createCurrentTurnIndicator() {
    turnIndicator = engine::Sprite::createWithFrameName(GUIIDs::IMG_TURN_INDICATOR);
    if (turnIndicator == nullptr) return;
    // Reads the player that startPlay has just settled. The indicator goes to that player's score
    // icon, and the two name labels are set as a pair so that only one is highlighted.
    const int player = gameManager->getCurrentPlayerIndex();
    if (player == 1 && scoreIconX != nullptr) {
        turnIndicator->setPosition(scoreIconX->getPosition());
        if (lblXPlayer != nullptr) {
            lblXPlayer->setTextColor(kTurnColour);
            lblXPlayer->setFontSize(28.0f);
        }
        if (lblOPlayer != nullptr) {
            lblOPlayer->setTextColor(kWhite);
            lblOPlayer->setFontSize(24.0f);
        }
    } else if (player == 2 && scoreIconO != nullptr) {
        turnIndicator->setPosition(scoreIconO->getPosition());
        if (lblOPlayer != nullptr) {
            lblOPlayer->setTextColor(kTurnColour);
            lblOPlayer->setFontSize(28.0f);
        }
        if (lblXPlayer != nullptr) {
            lblXPlayer->setTextColor(kWhite);
            lblXPlayer->setFontSize(24.0f);
        }
    } else {
        // Reached when the player is neither 1 nor 2, or when that player's icon is missing; the
        // labels keep their look.
        turnIndicator->setPosition(0.0f, 0.0f);
    }
    // Transparent like the rest of the score board at this moment.
    turnIndicator->setOpacity(0);
    addChild(turnIndicator, 0);
}

// --- labels -------------------------------------------------------------------------------------

void GameScene::initLabels() {
    lblPlayerOneWins = findLabel(GUIIDs::LBL_PLAYER_ONE_WINS);
    lblPlayerTwoWins = findLabel(GUIIDs::LBL_PLAYER_TWO_WINS);
    lblTies = findLabel(GUIIDs::LBL_PLAYER_TIES);
    lblXPlayer = findLabel(GUIIDs::LBL_X_PLAYER);
    lblOPlayer = findLabel(GUIIDs::LBL_O_PLAYER);
    // Holds copies of the pointers, so it must be built after the five lookups above. Entries may
    // be null, and both loops over it test for that.
    const std::initializer_list<engine::Text*> scoreLabels = {lblPlayerOneWins, lblPlayerTwoWins,
                                                              lblTies, lblXPlayer, lblOPlayer};
    for (engine::Text* label : scoreLabels) {
        if (label != nullptr) label->setOpacity(0);
    }
    updateLabels();

    lblModeChange = findLabel(GUIIDs::LBL_PLAYERS_POPUP_TEXT);
    if (lblModeChange != nullptr) lblModeChange->setFontSize(24.0f);

    engine::Node* captions = getChildByName(LocGUIID::LBL_PARENT);
    // Captions are children of the "lbl_parent" node, which findLabel would not see. A missing
    // parent is handled like a missing caption: logged, with null returned.
    auto caption = [captions](const std::string& name) -> engine::Text* {
        auto* text = captions != nullptr
                         ? dynamic_cast<engine::Text*>(captions->getChildByName(name))
                         : nullptr;
        if (text == nullptr) engine::logError(kTag, "the layout has no caption '" + name + "'");
        return text;
    };
    lblEasy = caption(LocGUIID::LBL_EASY);
    lblMedium = caption(LocGUIID::LBL_MEDIUM);
    lblHard = caption(LocGUIID::LBL_HARD);
    lblOffline = caption(LocGUIID::LBL_OFFLINE);
    lblOnline = caption(LocGUIID::LBL_ONLINE);

    // Any theme other than chalk gets the neon font.
    const std::string& font = isChalkTheme() ? GUIIDs::FONT_CHALK : GUIIDs::FONT_NEON;
    for (engine::Text* label : scoreLabels) {
        if (label != nullptr) label->setFontName(font);
    }
    for (engine::Text* label : {lblEasy, lblMedium, lblHard, lblOffline, lblOnline}) {
        // Only captions that were found go in, so menuLabels holds no null entries.
        if (label != nullptr) menuLabels.push_back(label);
    }
    // This label has the same font in both themes, which is why it is not in the score label list.
    if (lblModeChange != nullptr) lblModeChange->setFontName(GUIIDs::FONT_GOTHIC);
}

void GameScene::updateLabels() {
    const GameStateManager* state = GameStateManager::getInstance();
    if (lblPlayerOneWins != nullptr)
        lblPlayerOneWins->setString(std::to_string(state->getPlayerOneWins()));
    if (lblTies != nullptr) lblTies->setString(std::to_string(state->getNumberOfTies()));
    if (lblPlayerTwoWins != nullptr)
        lblPlayerTwoWins->setString(std::to_string(state->getPlayerTwoWins()));
}

void GameScene::UpdatePlayerLabels() {
    // X belongs to player 1 and O to player 2. Someone who joined a room has index 2, so X reads
    // "Opponent" and O reads "You"; in every other case, offline games included, X is "You".
    const bool localIsO = isMultiplayer && multiplayerPlayerIndex == 2;
    if (lblXPlayer != nullptr) lblXPlayer->setString(localIsO ? "Opponent" : "You");
    if (lblOPlayer != nullptr) lblOPlayer->setString(localIsO ? "You" : "Opponent");
}

void GameScene::initTxtNodeIds() {
    // One group of eight names, all belonging to the single parent pushed by initTxtParentNodeIds.
    txtNodeIds.push_back({LocGUIID::LBL_EASY, LocGUIID::LBL_MEDIUM, LocGUIID::LBL_HARD,
                          LocGUIID::LBL_OFFLINE, LocGUIID::LBL_ONLINE, LocGUIID::LBL_QUICK_GAME,
                          LocGUIID::LBL_SHOW_INVITES, LocGUIID::LBL_INVITE_FRIENDS});
}

void GameScene::initTxtParentNodeIds() {
    txtParentNodeIds.push_back(LocGUIID::LBL_PARENT);
}

// --- events, touches, keys ----------------------------------------------------------------------

void GameScene::initEventStrings() {
    // Position matters: each name stands at the same place as its handler in initEventHandlers, 19
    // in both lists. Insert or remove in both at once, or later events reach the wrong method.
    for (const char* name : {
             core::Events::EVENT_CELL_UPDATE,
             core::Events::EVENT_RESET_BOARD,
             core::Events::EVENT_TRIIGER_WIN_POPUP,
             core::Events::EVENT_DECLINE_EXIT_POPUP,
             core::Events::EVENT_ACCEPT_EXIT_POPUP,
             core::Events::EVENT_REMOVE_WIN_POPUP,
             core::Events::EVENT_CALL_AI_UPDATE_WITH_DELAY,
             core::Events::EVENT_ON_PLAYER_TURN_CHANGE,
             core::Events::EVENT_CREATE_ONLINE_GAME,
             core::Events::EVENT_ONLINE_OPPONENT_DISCONNECTED,
             core::Events::EVENT_ACCEPT_MP_EXIT_POPUP,
             core::Events::EVENT_DECLINE_MP_EXIT_POPUP,
             core::Events::EVENT_ONLINE_PLAYER_DISCONNECTED,
             core::Events::EVENT_REMOVE_LOADING_IMAGE,
             core::Events::EVENT_ON_JOINED_ROOM,
             core::Events::EVENT_ON_DISCONNECTED,
             core::Events::EVENT_ON_CONNECTED,
             core::Events::EVENT_ROOM_LEFT,
             core::Events::APP_ENTER_BACKGROUND,
         }) {
        eventNames.emplace_back(name);
    }
}

void GameScene::initEventHandlers() {
    using Member = void (GameScene::*)(engine::CustomEvent*);
    // Same order as initEventStrings. The second entry, resetLevel, answers EVENT_RESET_BOARD, and
    // the last, handleAppBackground, answers APP_ENTER_BACKGROUND.
    for (Member member : {
             &GameScene::updateCellImage,       &GameScene::resetLevel,
             &GameScene::showWinPopUp,          &GameScene::declineExitDialog,
             &GameScene::acceptExitDialog,      &GameScene::removeWinScreenPopUp,
             &GameScene::cbPlayAiMove,          &GameScene::updateTurnIndicator,
             &GameScene::cbCreateOnlineGame,    &GameScene::cbOnlineOppDisconnected,
             &GameScene::acceptMpExitDialog,    &GameScene::declineMpExitDialog,
             &GameScene::cbPlayerDisconnected,  &GameScene::cbRemoveLoadingImage,
             &GameScene::cbOnJoinedRoom,        &GameScene::cbOnDisconnectedToPhoton,
             &GameScene::cbOnConnectedToPhoton, &GameScene::cbRoomLeft,
             &GameScene::handleAppBackground,
         }) {
        eventHandlers.emplace_back(
            [this, member](engine::CustomEvent* event) { (this->*member)(event); });
    }
}

void GameScene::initEvents() {
    initListeners(this);
    // Taken after initListeners, which sets up the listeners from the two tables.
    customListeners = listeners;
}

void GameScene::registerTouchListener() {
    engine::TouchListener* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        // The result tells the dispatcher whether the screen claims the touch; with swallowing on,
        // a claimed touch goes no further.
        return onTouchBegan(touch);
    };
    engine::Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(
        listener, this);
}

void GameScene::registerKeyListener() {
    engine::KeyListener* listener = engine::KeyListener::create();
    listener->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
    engine::Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(
        listener, this);
}

void GameScene::onKeyReleased(engine::KeyCode key) {
    // Once the screen is being left, neither the back key nor a number key may start anything new.
    if (leavingScreen) return;
    if (key == engine::KeyCode::Back) {
        SoundUtils::getInstance()->playEfxBtnClick();
        onAndroidBackButton();
        return;
    }
    // The number pad's layout: 7 8 9 is the top row, 1 2 3 the bottom one.
    if (const std::optional<int> digit = engine::digitOf(key)) {
        // For digits 1 to 9, integer division picks the row from the bottom up. 7 gives 6 / 3 = 2,
        // so row 0, column 0, cell 0; 5 gives row 1, column 1, cell 4; 3 gives row 2, column 2,
        // cell 8.
        const int row = 2 - (*digit - 1) / 3;
        const int column = (*digit - 1) % 3;
        tapCell(row * 3 + column);
    }
}

// A number key is a touch on the centre of its cell, delivered like any touch, so it passes
// exactly the guards, pop-ups and locks a finger would meet.
void GameScene::tapCell(int cell) {
    // Touch ids run from 9000 to 9008, one per cell. Began and ended must carry the same id, so
    // that the dispatcher sees one complete touch that is not left open.
    constexpr int kKeyTouchId = 9000;
    const engine::Vec2 centre = getCellPositionForIndex(cell);
    engine::EventDispatcher& dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher.handleTouchBegan(kKeyTouchId + cell, centre);
    dispatcher.handleTouchEnded(kKeyTouchId + cell, centre);
}

bool GameScene::isOnlineMatch() const {
    return isMultiplayer;
}

}  // namespace gui

#pragma once
// The screen on which every game is played: against the computer, by two people on one device, and
// online. Its tree comes from the layout "GameScene", whose placeholder nodes give the positions of
// the sprites and buttons the screen adds itself when it enters the stage.
//
// The screen asks the turn flow (GameManager) and draws what it announces through named events:
// pieces with their animation and sound, the turn indicator, the computer's move after a pause,
// the end-of-game line and overlay. Above the board a sliding top menu holds the difficulty or the
// two-player choices; the scoreboard fades out while it is down. The back key toggles the exit
// dialog; the pause button leaves for the pause menu (or, online, asks first).
//
// All of it runs on the engine's main thread. Work that must wait runs as actions on the screen.
#include <memory>
#include <string>
#include <vector>

#include "core/EventListenerManager.h"
#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "engine/action.h"
#include "engine/create.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "gui/ButtonNameDispatch.h"
#include "gui/LayoutScreen.h"
#include "gui/LocalizationManager.h"

namespace engine {
class Action;
class Button;
enum class KeyCode;
class CustomEvent;
class Scene;
class Sprite;
class Text;
class Touch;
}  // namespace engine

namespace gui {

class GameScene : public engine::Node,
                  public LocalizationManager,
                  public ButtonNameDispatch,
                  public EventListenerManager {
  public:
    // Stores `mode` in the game state, then builds the screen as createScene() does.
    static engine::Scene* createScene(core::GAME_MODE mode);
    // A new scene holding the screen loaded from its layout; the game mode is left as it is.
    static engine::Scene* createScene();
    static GameScene* create() { return engine::create<GameScene>(); }
    ~GameScene() override;

    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void update(float deltaSeconds) override;

    // --- construction ---------------------------------------------------------------------------
    [[nodiscard]] std::string getThemePrefix() const;
    void initMirelPlistFIle();
    void initLabels();
    void updateLabels();
    void UpdatePlayerLabels();

    // --- board input and pieces ---------------------------------------------------------------
    [[nodiscard]] engine::Vec2 getCellPositionForIndex(int index) const;
    [[nodiscard]] int getCellIndexForPosition(engine::Vec2 point) const;
    bool onTouchBegan(engine::Touch* touch);
    void updateCellImage(engine::CustomEvent* event);
    void playPieceAnimation(engine::Sprite* piece, engine::Vec2 position,
                            const std::string& iconName);
    void playEfxDrawO();
    void disableTurnInProgress();
    void updateTurnIndicator(engine::CustomEvent* event);
    void cbPlayAiMove(engine::CustomEvent* event);
    void playAiMove();
    void loadLevel();

    // --- top menu, scoreboard, pause ----------------------------------------------------------
    void showTopMenu(engine::Ref* sender);
    void moveTopMenuDown();
    void moveTopMenuUp();
    void enableDifficultyFrame();
    void disableTopMenuButtons();
    void enableTopMenuButtons();
    void enableAiRoot();
    void disableAiRoot();
    void enablePvpRoot();
    void disablePvpRoot();
    void toggleAiButtons();
    void changeAiMode(engine::Ref* sender);
    void updateAiMode(const std::string& buttonName);
    void togglePvpButtons();
    void changePvpMode(engine::Ref* sender);
    void updatePvpMode(const std::string& buttonName);
    void disableArrowButton();
    void enableArrowButton();
    void enableScoreBoard();
    void disableScoreBoard();
    void enableScoreBoardWithDelay(float delaySeconds);
    void enableLabels(float fadeSeconds);
    void disableLabels();
    void enableModeChangePopUp();
    void goToMenu(engine::Ref* sender);

    // --- end of a game ------------------------------------------------------------------------
    void showWinPopUp(engine::CustomEvent* event);
    void addWinStrikeLog();
    [[nodiscard]] engine::Vec2 getPosForWinStrikeLog() const;
    [[nodiscard]] float getRotationForWinStrikeLog() const;
    void playLogAnimation(engine::Sprite* line);
    void addGameWinPopUp();
    void addTintOnWinScreen();
    void animateIconXOnWinScreen(float seconds, engine::Vec2 target);
    void animateIconOonWinScreen(float seconds, engine::Vec2 target);
    void addLabelOnwinScreen(const std::string& text);
    void removeWinScreenPopUp(engine::CustomEvent* event);
    void resetGame(engine::Ref* sender);
    void resetLevel(engine::CustomEvent* event);

    // --- online match, back key, exit dialogs -------------------------------------------------
    void cbCreateOnlineGame(engine::CustomEvent* event);
    void cbOnJoinedRoom(engine::CustomEvent* event);
    void cbRoomLeft(engine::CustomEvent* event);
    void cbOnlineOppDisconnected(engine::CustomEvent* event);
    void cbPlayerDisconnected(engine::CustomEvent* event);
    void cbOnConnectedToPhoton(engine::CustomEvent* event);
    void cbOnDisconnectedToPhoton(engine::CustomEvent* event);
    void handleAppBackground(engine::CustomEvent* event);
    void acceptExitDialog(engine::CustomEvent* event);
    void declineExitDialog(engine::CustomEvent* event);
    void acceptMpExitDialog(engine::CustomEvent* event);
    void declineMpExitDialog(engine::CustomEvent* event);
    void cbRemoveLoadingImage(engine::CustomEvent* event);
    void onAndroidBackButton();
    void enableLoadingImage();
    void disableLoadingImage();
    void enableSearchingForOppImage();
    void disableSearchingForOppImage();
    void animateSearchDots();

    // --- read access for tests and tools ------------------------------------------------------
    [[nodiscard]] GameManager* getGameManager() const { return gameManager.get(); }
    [[nodiscard]] bool isWinOverlayShown() const { return winOverlayShown; }
    [[nodiscard]] bool isDisconnectNoticeShown() const { return disconnectNoticeShown; }
    [[nodiscard]] bool isResultShown() const { return isGameOver; }
    [[nodiscard]] bool isMenuDown() const { return isTopMenuDown; }
    [[nodiscard]] engine::Node* getGameExitPopUp() const { return gameExitPopUp; }
    [[nodiscard]] engine::Node* getMpExitPopUp() const { return mpExitPopUp; }
    [[nodiscard]] int getPendingMpExitAction() const { return pendingMpExitAction; }
    [[nodiscard]] const std::vector<engine::Sprite*>& getPlacedSprites() const {
        return placedSprites;
    }
    [[nodiscard]] engine::Sprite* getTurnIndicator() const { return turnIndicator; }

    // Exit dialogs are added above everything else on the screen, the z-order-100 notices too.
    static constexpr int kExitDialogZOrder = 1000;

  protected:
    GameScene() = default;
    friend struct engine::Creator;

    void initTxtNodeIds() override;
    void initTxtParentNodeIds() override;
    void initEventStrings() override;
    void initEventHandlers() override;

  private:
    void createBkg();
    void createWoodInBG();
    void createScoreBoard();
    void createGameBoard();
    void createPauseButton();
    void createDifficultyFrame();
    void createArrow();
    void createBtnEasy();
    void createBtnMedium();
    void createBtnHard();
    void createOnlineOppDisconnectedBg();
    void createBtnOffline();
    void createLoadingImage();
    void createCurrentTurnIndicator();
    void initEvents();
    void registerTouchListener();
    void registerKeyListener();

    // The placeholder's position on the screen's root, or (0, 0) with a log line when the layout
    // lacks it.
    [[nodiscard]] engine::Vec2 placeholderPosition(const std::string& name) const;
    // A text widget of the layout by name (directly on the root), or null with a log line.
    [[nodiscard]] engine::Text* findLabel(const std::string& name) const;
    engine::Button* makeFrameButton(const std::string& frame, const std::string& name,
                                    engine::Vec2 position);
    // Start of play at the end of the entry transition: the turn flow's own start, or, for a board
    // brought back from the pause menu, the player who was to move when it was left.
    void startPlay();
    // Key handling: the back key and the number keys, which play a cell as a touch on it would.
    void onKeyReleased(engine::KeyCode key);
    void tapCell(int cell);
    // The opponent's move waiting in the online hand-over, applied only when it can be played.
    void applyReceivedMove();
    // The end of an online match on this screen: the flags cleared and `notice` shown.
    void endOnlineMatch(engine::Sprite* notice);
    void endMatchOnLostConnection();
    // Back to a fresh easy game against the computer after a disconnect picture.
    void dismissDisconnectNotice();
    // The board reset a result's overlay wanted while the exit dialog was open, run once it closes.
    void runDeferredReset();
    // Adds the online exit dialog unless one is open; a confirmation then does `action`.
    void openMpExitDialog(int action);
    // Takes an exit dialog off the screen (with cleanup) and clears its pointer.
    void closeDialog(engine::Node*& dialog);
    void stopPendingScoreBoardFadeIn();
    [[nodiscard]] bool isOnlineMatch() const;
    [[nodiscard]] bool isExitDialogOpen() const {
        return gameExitPopUp != nullptr || mpExitPopUp != nullptr;
    }

    float boardOriginX = 35.0f;
    float boardOriginY = 600.0f;
    int boardSideLength = 405;
    int searchDotCount = 0;
    std::vector<engine::CustomListener*> customListeners;
    bool winOverlayShown = false;
    bool disconnectNoticeShown = false;
    engine::Text* lblPlayerOneWins = nullptr;
    engine::Text* lblPlayerTwoWins = nullptr;
    engine::Text* lblTies = nullptr;
    engine::Text* lblModeChange = nullptr;
    engine::Text* lblXPlayer = nullptr;
    engine::Text* lblOPlayer = nullptr;
    engine::Text* lblEasy = nullptr;
    engine::Text* lblMedium = nullptr;
    engine::Text* lblHard = nullptr;
    engine::Text* lblOffline = nullptr;
    engine::Text* lblOnline = nullptr;
    engine::Node* searchIndicatorButton = nullptr;
    engine::Text* searchDotsText = nullptr;
    std::vector<engine::Node*> menuLabels;
    engine::Button* btnEasy = nullptr;
    engine::Button* btnMedium = nullptr;
    engine::Button* btnHard = nullptr;
    engine::Button* btnArrow = nullptr;
    engine::Button* btnOffline = nullptr;
    engine::Button* btnOnline = nullptr;
    engine::Node* searchIndicatorPicture = nullptr;
    engine::Sprite* scoreBoard = nullptr;
    engine::Sprite* topMenuFrame = nullptr;
    engine::Sprite* scoreIconX = nullptr;
    engine::Sprite* scoreIconO = nullptr;
    engine::Sprite* boardSprite = nullptr;
    engine::Sprite* turnIndicator = nullptr;
    engine::Sprite* opponentLeftNotice = nullptr;
    engine::Sprite* playerLeftNotice = nullptr;
    engine::Sprite* notificationBackground = nullptr;
    engine::Sprite* loadingCircle = nullptr;
    // Retained, so stopping it later can never hit another action that reuses its address.
    engine::RefPtr<engine::Action> scoreBoardFadeInAction;
    engine::Node* gameExitPopUp = nullptr;
    engine::Node* mpExitPopUp = nullptr;
    engine::Node* aiButtonsRoot = nullptr;
    engine::Node* pvpButtonsRoot = nullptr;
    std::vector<engine::Node*> winOverlayNodes;
    std::vector<engine::Node*> loadingImageNodes;
    std::vector<engine::Button*> topMenuButtons;
    bool isTopMenuDown = true;
    bool isGameOver = false;
    bool isLoadingImageShown = false;
    int pendingMpExitAction = 0;
    engine::Vec2 topMenuHiddenPosition;
    engine::Vec2 topMenuShownPosition;
    std::unique_ptr<GameManager> gameManager;
    std::vector<engine::Sprite*> placedSprites;

    // Counts board resets, so a result's delayed line and overlay can tell that the game they
    // belong to is gone.
    unsigned boardGeneration = 0;
    // Numbers the end-of-game overlays, so a result's timed removal only takes its own away.
    unsigned overlayCounter = 0;
    unsigned shownOverlay = 0;
    // A result's board reset was skipped because the exit dialog was open.
    bool resetPendingAfterExitDialog = false;
    // The top menu is down and its slide has ended: its options may be enabled.
    bool topMenuUsable = false;
    // A board was restored from the pause menu on this entry.
    bool restoredSavedLevel = false;
    // The network state seen by the last frame, to notice the connection going.
    int lastNetworkState = 0;
    // The screen is being replaced; further scene changes from it are refused.
    bool leavingScreen = false;
};

using GameSceneReader = LayoutScreenReader<GameScene>;

}  // namespace gui

// The whole game in one process for the match tests: GameApp on the headless backend, frames run
// without pause at the game's real 60 Hz pace (so the room server sees a real client's traffic and
// rates), the room server from --server URL or $TRELLINE_SERVER_URL.
//
// Commands come one per line on stdin and are taken between frames; every fact goes to stdout as
// one line, flushed:
//   screen <menu|search|game|pause|none>     the running screen changed ("search": the menu with
//                                            its search pop-up)
//   state <n> <display text>                 the network state changed
//   board <cells> <player> <ns>              the game screen's board changed: nine of "X", "O",
//                                            "."; the player to move; the monotonic clock (ns)
//                                            after the frame that drew it
//   multiplayer <0|1> <index>                isMultiplayer changed, with multiplayerPlayerIndex
//   notice <0|1> | overlay <0|1> | result <0|1> | mode <n>    the game screen's flags, on change
//   ended                                    the application ended itself (the driver then exits)
//   report <key=value ...>                   after "report": everything above at once, plus the
//                                            players in rooms, the turn lock, the tallies, the X
//                                            and O captions, the open dialog, the menu's online
//                                            button and status text (values with spaces quoted)
//   done <command> | timeout <command> | error <text>
// Commands:
//   tap <x> <y>          a touch at a design point
//   tap cell <0..8>      a touch at a board cell's centre
//   tap <thing>          a touch at the centre of a button titled <thing> ("Online Mode") or else
//                        a node named <thing> ("btn_yes", "pauseButton")
//   where <thing>        "at <x> <y>" (then "done where"): the design point "tap <thing>" would
//                        touch, for a player elsewhere laid out the same (the game in a browser)
//   back | background | foreground | report | quit
//   wait <what> ...      runs frames until it holds, or gives up after a generous number of
//                        frames ("timeout ..."); the tests check what was seen, never how long:
//     screen <name> | state <n> [<n> ...] (any of) | players <n> (in rooms) | online <0|1>
//     board <cells> | player <n> | multiplayer <0|1> | index <n> | notice <0|1> | overlay <0|1>
//     result <0|1> | mode <n> | dialog <none|exit|mp> | ready (a board touch would be a move)
//     enabled <thing> (a button that takes touches) | frames <n>
// The driver only reads the game's public state; the game itself decides everything.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetworkManager.h"
#include "app/GameApp.h"
#include "core/GUIIDs.h"
#include "core/GameStateManager.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "engine/key_value_store.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "gui/GameScene.h"
#include "gui/MainMenuScene.h"
#include "gui/PauseMenu.h"
#include "platform/HostBridge.h"
#include "trelline/photon/ServerUrl.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// 20 s of frames: far beyond anything on loopback, short of the tests' own read limit.
constexpr int kMaxWaitFrames = 1200;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

std::string quotedIfSpaced(const std::string& text) {
    if (text.empty()) return "-";
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lines of stdin, read on their own thread so that frames keep their pace while no command comes.
class CommandQueue {
  public:
    CommandQueue()
        : reader_([this] {
              std::string line;
              while (std::getline(std::cin, line)) {
                  push(line);
                  if (line == "quit") return;
              }
              push("quit");
          }) {}
    ~CommandQueue() {
        if (reader_.joinable()) reader_.join();
    }
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    std::optional<std::string> take() {
        std::lock_guard lock(mutex_);
        if (lines_.empty()) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    // The reader ends by itself after "quit" or the end of stdin; an ended game leaves it behind.
    void abandon() { reader_.detach(); }

  private:
    void push(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }

    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::thread reader_;
};

// The whole text as a number, or nothing.
std::optional<float> numberIn(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

template <class T>
T* findUnder(engine::Node* node) {
    if (node == nullptr) return nullptr;
    if (auto* match = dynamic_cast<T*>(node)) return match;
    for (engine::Node* child : node->getChildren()) {
        if (T* match = findUnder<T>(child)) return match;
    }
    return nullptr;
}

// A button titled `thing`, else a node named `thing`, depth first.
engine::Node* findThing(engine::Node* node, const std::string& thing) {
    if (node == nullptr) return nullptr;
    if (auto* button = dynamic_cast<engine::Button*>(node);
        button != nullptr && button->getTitleText() == thing) {
        return node;
    }
    if (node->getName() == thing) return node;
    for (engine::Node* child : node->getChildren()) {
        if (engine::Node* match = findThing(child, thing)) return match;
    }
    return nullptr;
}

// Everything the tests read, taken from the game's public state after a frame.
struct Snapshot {
    std::string screen = "none";
    int state = 0;
    int playersInRooms = 0;
    int onlineButton = -1;  // -1: no main menu
    std::string status;
    std::string board;  // empty: no game screen
    int player = 0;
    bool multiplayer = false;
    int index = 0;
    bool ready = false;
    bool turnLock = false;  // the screen's turn lock (a piece is still being played)
    bool result = false;
    bool overlay = false;
    bool notice = false;
    std::string dialog = "none";
    int mode = 0;
    std::string wins;
    std::string xCaption;
    std::string oCaption;

    [[nodiscard]] std::string report() const {
        std::ostringstream line;
        line << "report screen=" << screen << " state=" << state << " players=" << playersInRooms
             << " online=" << onlineButton << " board=" << (board.empty() ? "-" : board)
             << " player=" << player << " multiplayer=" << multiplayer << " index=" << index
             << " ready=" << ready << " lock=" << turnLock << " result=" << result
             << " overlay=" << overlay << " notice=" << notice << " dialog=" << dialog
             << " mode=" << mode << " wins=" << wins << " x=" << quotedIfSpaced(xCaption)
             << " o=" << quotedIfSpaced(oCaption) << " status=" << quotedIfSpaced(status);
        return line.str();
    }
};

Snapshot takeSnapshot(engine::Director& director) {
    Snapshot now;
    NetworkManager* network = NetworkManager::getInstance();
    now.state = network->getState();
    now.playersInRooms = network->getNetworkLogic()->getPlayersInRooms();
    now.multiplayer = isMultiplayer;
    now.index = multiplayerPlayerIndex;
    GameStateManager* game = GameStateManager::getInstance();
    now.mode = game->getCurrentGameMode();
    now.wins = std::to_string(game->getPlayerOneWins()) + "/" +
               std::to_string(game->getPlayerTwoWins()) + "/" +
               std::to_string(game->getNumberOfTies());

    engine::Scene* running = director.getRunningScene();
    if (auto* menu = dynamic_cast<MainMenuScene*>(running)) {
        now.screen = menu->getSearchPopup() != nullptr ? "search" : "menu";
        if (menu->getOnlineButton() != nullptr)
            now.onlineButton = menu->getOnlineButton()->isEnabled();
        if (menu->getConnectionText() != nullptr)
            now.status = menu->getConnectionText()->getString();
        if (menu->getExitPopUp() != nullptr) now.dialog = "exit";
    } else if (auto* screen = findUnder<gui::GameScene>(running)) {
        now.screen = "game";
        const GameManager* turns = screen->getGameManager();
        if (turns != nullptr) {
            for (int cell : turns->getCurrentLevel().cells)
                now.board += cell == 1 ? 'X' : cell == 2 ? 'O' : '.';
            now.player = turns->getCurrentPlayerIndex();
            now.turnLock = turns->turnInProgress;
        }
        now.result = screen->isResultShown();
        now.overlay = screen->isWinOverlayShown();
        now.notice = screen->isDisconnectNoticeShown();
        if (screen->getGameExitPopUp() != nullptr) {
            now.dialog = "exit";
        } else if (screen->getMpExitPopUp() != nullptr) {
            now.dialog = "mp";
        }
        const bool localTurn = isMultiplayer
                                   ? now.player == multiplayerPlayerIndex
                                   : !(now.mode == core::SINGLE_PLAYER && now.player == 2);
        now.ready = turns != nullptr && !now.turnLock && localTurn && !now.result && !now.overlay &&
                    !now.notice && now.dialog == "none" && !director.isInTransition();
        if (auto* x = findThing(screen, gui::GUIIDs::LBL_X_PLAYER)) {
            if (auto* text = dynamic_cast<engine::Text*>(x)) now.xCaption = text->getString();
        }
        if (auto* o = findThing(screen, gui::GUIIDs::LBL_O_PLAYER)) {
            if (auto* text = dynamic_cast<engine::Text*>(o)) now.oCaption = text->getString();
        }
    } else if (findUnder<PauseMenu>(running) != nullptr) {
        now.screen = "pause";
    }
    return now;
}

class GameDriver {
  public:
    GameDriver() {
        auto headless = std::make_unique<engine::HeadlessBackend>();
        backend_ = headless.get();
        director_ = std::make_unique<engine::Director>(std::move(headless));
        director_->setApplication(&app_);
    }
    ~GameDriver() {
        director_->setApplication(nullptr);
        director_.reset();
    }
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    bool launch() {
        if (!app_.onLaunched()) return false;
        last_ = takeSnapshot(*director_);
        return true;
    }

    // Runs frames at the real pace, taking commands between them, until "quit" or the game ends.
    void run(CommandQueue& commands) {
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            while (!wait_) {
                const auto line = commands.take();
                if (!line) break;
                if (*line == "quit") return;
                start(*line);
            }
            if (wait_ && waitHolds()) finishWait("done ");
            if (director_->isEnding()) {
                if (wait_) say("error the game ended during: " + wait_->line);
                say("ended");
                commands.abandon();
                return;
            }
            director_->runFrame(kFrameSeconds);
            reportChanges();
            if (wait_) {
                ++waitFrames_;
                if (waitHolds()) {
                    finishWait("done ");
                } else if (waitFrames_ >= waitLimit_) {
                    finishWait("timeout ");
                }
            }
            next += std::chrono::microseconds(1000000 / 60);
            const auto now = std::chrono::steady_clock::now();
            if (next < now) next = now;  // a slow frame is not made up for by a burst
            std::this_thread::sleep_until(next);
        }
    }

  private:
    struct Wait {
        std::string line;
        std::string what;
        std::vector<std::string> values;
    };

    void start(const std::string& line) {
        std::istringstream args(line);
        std::string command;
        args >> command;
        if (command.empty()) return;
        if (command == "tap") {
            tap(args, line);
        } else if (command == "where") {
            if (const auto point = locate(args, line, "where")) {
                std::ostringstream at;
                at << "at " << point->x << " " << point->y;
                say(at.str());
                say("done where");
            }
        } else if (command == "back") {
            backend_->keyReleased(engine::KeyCode::Back);
            say("done back");
        } else if (command == "background") {
            backend_->enterBackground();
            say("done background");
        } else if (command == "foreground") {
            backend_->enterForeground();
            say("done foreground");
        } else if (command == "report") {
            say(takeSnapshot(*director_).report());
            say("done report");
        } else if (command == "wait") {
            Wait wait{line, "", {}};
            args >> wait.what;
            for (std::string value; args >> value;) wait.values.push_back(value);
            if (!isKnownWait(wait)) {
                say("error unknown wait or missing value: " + line);
                return;
            }
            waitLimit_ = kMaxWaitFrames;
            if (wait.what == "frames") {
                waitLimit_ =
                    wait.values.empty() ? 1 : std::max(1, std::atoi(wait.values[0].c_str()));
                wait.values = {std::to_string(waitLimit_)};
            }
            wait_ = wait;
            waitFrames_ = 0;
        } else {
            say("error unknown command: " + line);
        }
    }

    static bool isKnownWait(const Wait& wait) {
        static const std::vector<std::string> withValue = {
            "screen", "state",   "players", "online", "board",  "player",  "multiplayer", "index",
            "notice", "overlay", "result",  "mode",   "dialog", "enabled", "frames"};
        if (wait.what == "ready") return true;
        return !wait.values.empty() &&
               std::find(withValue.begin(), withValue.end(), wait.what) != withValue.end();
    }

    void tap(std::istringstream& args, const std::string& line) {
        const std::optional<engine::Vec2> point = locate(args, line, "tap");
        if (!point) return;
        backend_->tap(*point);
        say("done tap");
    }

    // The design point of "<command> cell <n>", "<command> <x> <y>" or "<command> <thing>"; nothing
    // (and an error line) when there is none.
    std::optional<engine::Vec2> locate(std::istringstream& args, const std::string& line,
                                       const std::string& command) {
        std::string first;
        args >> first;
        if (first.empty()) {
            say("error " + command + " where: " + line);
            return std::nullopt;
        }
        std::string second;
        args >> second;
        std::optional<engine::Vec2> point;
        if (first == "cell") {
            const int cell = std::atoi(second.c_str());
            if (second.empty() || cell < 0 || cell > 8) {
                say("error no such cell: " + line);
                return std::nullopt;
            }
            // Columns at x 102, 237, 372, rows at y 533, 398, 263.
            point = engine::Vec2{102.0f + 135.0f * static_cast<float>(cell % 3),
                                 533.0f - 135.0f * static_cast<float>(cell / 3)};
        } else if (const auto x = numberIn(first), y = numberIn(second); x && y) {
            point = engine::Vec2{*x, *y};
        } else {
            std::string thing;
            std::getline(
                std::istringstream(line.substr(line.find(command) + command.size())) >> std::ws,
                thing);
            engine::Node* node = findThing(director_->getRunningScene(), thing);
            if (node == nullptr) {
                say("error nothing called " + thing + " on the screen");
                return std::nullopt;
            }
            const engine::Size size = node->getContentSize();
            const engine::Vec2 anchor = node->getAnchorPoint();
            point = node->convertToWorldSpace({size.width * anchor.x, size.height * anchor.y});
        }
        return point;
    }

    [[nodiscard]] bool waitHolds() const {
        const Wait& wait = *wait_;
        const Snapshot now = takeSnapshot(*director_);
        const std::string value = wait.values.empty() ? "" : wait.values.front();
        const auto number = [&value] { return std::atoi(value.c_str()); };
        if (wait.what == "screen") return now.screen == value;
        if (wait.what == "state") {
            for (const auto& wanted : wait.values)
                if (now.state == std::atoi(wanted.c_str())) return true;
            return false;
        }
        if (wait.what == "players") return now.playersInRooms == number();
        if (wait.what == "online") return now.onlineButton == number();
        if (wait.what == "board") return now.board == value;
        if (wait.what == "player") return now.player == number();
        if (wait.what == "multiplayer") return static_cast<int>(now.multiplayer) == number();
        if (wait.what == "index") return now.index == number();
        if (wait.what == "notice") return static_cast<int>(now.notice) == number();
        if (wait.what == "overlay") return static_cast<int>(now.overlay) == number();
        if (wait.what == "result") return static_cast<int>(now.result) == number();
        if (wait.what == "mode") return now.mode == number();
        if (wait.what == "dialog") return now.dialog == value;
        if (wait.what == "ready") return now.ready;
        if (wait.what == "frames") return waitFrames_ >= number();
        if (wait.what == "enabled") {
            const auto* button =
                dynamic_cast<const engine::Button*>(findThing(director_->getRunningScene(), value));
            return button != nullptr && button->isEnabled() && button->isVisible();
        }
        return false;
    }

    void finishWait(const std::string& answer) {
        say(answer + wait_->line);
        wait_.reset();
    }

    void reportChanges() {
        const Snapshot now = takeSnapshot(*director_);
        if (now.screen != last_.screen) say("screen " + now.screen);
        if (now.state != last_.state) {
            say("state " + std::to_string(now.state) + " " +
                getStateName(static_cast<State>(now.state)));
        }
        if (!now.board.empty() && (now.board != last_.board || now.player != last_.player)) {
            say("board " + now.board + " " + std::to_string(now.player) + " " +
                std::to_string(monotonicNanoseconds()));
        }
        if (now.multiplayer != last_.multiplayer || now.index != last_.index) {
            say("multiplayer " + std::to_string(now.multiplayer) + " " + std::to_string(now.index));
        }
        if (now.notice != last_.notice) say("notice " + std::to_string(now.notice));
        if (now.overlay != last_.overlay) say("overlay " + std::to_string(now.overlay));
        if (now.result != last_.result) say("result " + std::to_string(now.result));
        if (now.mode != last_.mode) say("mode " + std::to_string(now.mode));
        last_ = now;
    }

    GameApp app_;
    engine::HeadlessBackend* backend_ = nullptr;  // owned by the director
    std::unique_ptr<engine::Director> director_;
    Snapshot last_;
    std::optional<Wait> wait_;
    int waitFrames_ = 0;
    int waitLimit_ = kMaxWaitFrames;
};

// A settings folder of the driver's own, so parallel drivers never share a settings file.
class ScratchSettings {
  public:
    ScratchSettings() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trelline-match-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchSettings() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    [[nodiscard]] bool ok() const { return !path_.empty(); }
    [[nodiscard]] std::filesystem::path file() const { return path_ / "settings.json"; }

  private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--server" && i + 1 < argc) {
            trelline::photon::setServerUrl(argv[++i]);
        } else {
            std::cerr << "usage: match_game_driver [--server ws://HOST:PORT]  (commands on stdin; "
                         "without --server, $TRELLINE_SERVER_URL or the default address)\n";
            return 2;
        }
    }
    ScratchSettings settings;
    if (!settings.ok()) {
        std::cerr << "match_game_driver: cannot make a settings folder\n";
        return 1;
    }
    engine::KeyValueStore::resetInstance(settings.file());
    engine::setDeviceLanguageOverride("en");

    CommandQueue commands;
    {
        GameDriver driver;
        if (!driver.launch()) {
            say("error the game did not start");
            commands.abandon();
            return 1;
        }
        driver.run(commands);
    }
    say("bye");
    return 0;
}

// A scripted online client for the tests: one process holds one client, as the game's singletons
// and shared flags require.
//
//   netlogic_driver game   the game's own online path: NetworkManager over libtrelline, driven
//                          once per frame by a node of a running scene on the headless engine,
//                          with a listener node that reports the named events
//   netlogic_driver spy    a bare room client that shows what arrives on the wire
//
// Commands come one per line on stdin; every fact goes to stdout as one line, flushed:
//   state <n> <display text>      the game's state changed (checked after every frame)
//   event <NAME> [<players>]      a named event was posted
//   flags <isUpdateRecieved> <recievedUpdateData> <shouldReconnect>
//   move <cell>                   after "takeMoves": a flagged move, taken as the game screen does
//   players <n>                   players inside rooms, as last reported
//   joined <nr> <name> <userid>   (spy) a player entered its room; "-" for an empty field
//   custom <code> <type> <value>  (spy) a custom event arrived
//   result <operation> <code>     (spy) a request's result
//   done <command> | timeout <command> | error <text>
// Waits (each runs frames until it holds): wait state <n>, wait players <n>, wait update (an
// opponent move is flagged), wait event <NAME> [<players>] (the next such event not yet waited
// for), wait move <cell> (likewise, after "takeMoves"); spy: wait connected, wait room (its
// room request succeeded), wait joinRandom (the result of the last one), wait joined <n> (players
// besides itself), wait customs <n>. A wait gives up after a generous number of frames so that a
// broken case ends instead of hanging; the tests check what was seen, never how long it took.
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoadBalancing-cpp/inc/Client.h"
#include "NetworkLogic.h"
#include "NetworkManager.h"
#include "core/Events.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/headless_backend.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "platform/HostBridge.h"

namespace {

namespace LB = ExitGames::LoadBalancing;
using ExitGames::Common::Hashtable;
using ExitGames::Common::JString;
using ExitGames::Common::JVector;
using ExitGames::Common::nByte;
using ExitGames::Common::Object;

constexpr int kMaxWaitFrames = 3000;
// Frames at the game's own rate: while in a room every pass raises an event, and the server holds
// each client to a message rate that a 60 fps game stays well below.
constexpr auto kFrameSleep = std::chrono::microseconds(1000000 / 60);

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The named events heard so far, in order; `wait event` consumes them one by one.
std::vector<std::string> heardEvents;
std::size_t eventCursor = 0;

// True when an event equal to `wanted` has been heard past the cursor; moves the cursor past it.
bool consumeEvent(const std::string& wanted) {
    for (std::size_t i = eventCursor; i < heardEvents.size(); ++i) {
        if (heardEvents[i] == wanted) {
            eventCursor = i + 1;
            return true;
        }
    }
    return false;
}

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

// --- the game's path ------------------------------------------------------------------------

// Drives the network once per frame, as the screens do, and reports the named events it hears.
class NetworkNode : public engine::Node {
  public:
    static NetworkNode* create() {
        auto* node = new NetworkNode();
        node->init();
        node->autorelease();
        return node;
    }

    void onEnter() override {
        engine::Node::onEnter();
        auto& dispatcher = engine::Director::getInstance()->getEventDispatcher();
        for (const char* name :
             {core::Events::EVENT_ON_CONNECTED, core::Events::EVENT_ON_DISCONNECTED,
              core::Events::EVENT_ON_JOINED_ROOM, core::Events::EVENT_ROOM_LEFT}) {
            const std::string eventName = name;
            auto* listener =
                engine::CustomListener::create(eventName, [eventName](engine::CustomEvent* event) {
                    std::string text = eventName;
                    if (eventName == core::Events::EVENT_ON_JOINED_ROOM) {
                        text += " " + std::to_string(*static_cast<int*>(event->getUserData()));
                    }
                    heardEvents.push_back(text);
                    say("event " + text);
                });
            dispatcher.addListenerWithSceneGraphPriority(listener, this);
        }
        scheduleUpdate();
    }

    void update(float /*deltaSeconds*/) override { NetworkManager::getInstance()->update(); }
};

class GameDriver {
  public:
    GameDriver() : director_(std::make_unique<engine::HeadlessBackend>()) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(NetworkNode::create());
        director_.runWithScene(scene);
    }

    // One frame: the scene's network node runs one pass; then the state is reported if changed.
    void frame() {
        director_.runFrame(1.0 / 60.0);
        reportState();
        if (takeMoves_ && isUpdateRecieved) {
            // What the game screen does on its next frame: apply the move, clear the flag.
            const std::string move = "move " + std::to_string(recievedUpdateData.load());
            isUpdateRecieved = false;
            heardEvents.push_back(move);
            say(move);
        }
        std::this_thread::sleep_for(kFrameSleep);
    }

    bool handle(const std::string& command, std::istringstream& args) {
        NetworkManager* manager = NetworkManager::getInstance();
        if (command == "pass") {
            int frames = 1;
            args >> frames;
            for (int i = 0; i < frames; ++i) frame();
        } else if (command == "state") {
            // The state without a frame (a never-driven manager reads INITIALIZED).
            const State state = manager->getState();
            say("state " + std::to_string(state) + " " + getStateName(state));
        } else if (command == "connect") {
            manager->connect();
            reportState();
        } else if (command == "joinOrCreate") {
            manager->joinOrCreateRoom("");
            say(std::string("roomCreated ") + (manager->roomCreated ? "1" : "0"));
            reportState();
        } else if (command == "cancel") {
            manager->cancelJoinRoom();
        } else if (command == "leave") {
            manager->leaveRoom();
        } else if (command == "disconnect") {
            manager->disconnect();
        } else if (command == "background") {
            // What the application object does on its way to the background.
            manager->disconnect();
            shouldReconnect = true;
        } else if (command == "send") {
            int cell = 0;
            args >> cell;
            manager->sendUpdateEvent(cell);
        } else if (command == "flags") {
            say("flags " + std::to_string(isUpdateRecieved ? 1 : 0) + " " +
                std::to_string(recievedUpdateData.load()) + " " +
                std::to_string(shouldReconnect ? 1 : 0));
        } else if (command == "take") {
            isUpdateRecieved = false;
        } else if (command == "takeMoves") {
            takeMoves_ = true;
        } else if (command == "players") {
            say("players " + std::to_string(manager->getNetworkLogic()->getPlayersInRooms()));
        } else if (command == "wait") {
            return waitFor(args);
        } else {
            return false;
        }
        return true;
    }

  private:
    bool waitFor(std::istringstream& args) {
        std::string what;
        args >> what;
        int value = 0;
        std::string event;
        if (what == "event" || what == "move") {
            // The event's name, and for EVENT_ON_JOINED_ROOM the player count.
            std::getline(args >> std::ws, event);
        } else {
            args >> value;
        }
        NetworkManager* manager = NetworkManager::getInstance();
        for (int i = 0; i < kMaxWaitFrames; ++i) {
            if (what == "event" && consumeEvent(event)) return true;
            if (what == "move" && consumeEvent("move " + event)) return true;
            if (what == "state" && manager->getState() == value) return true;
            if (what == "players" && manager->getNetworkLogic()->getPlayersInRooms() == value) {
                return true;
            }
            if (what == "update" && isUpdateRecieved) return true;
            frame();
        }
        say("timeout wait " + what + " " + (what == "event" ? event : std::to_string(value)));
        return true;
    }

    void reportState() {
        const State state = NetworkManager::getInstance()->getState();
        if (state != lastState_) {
            lastState_ = state;
            say("state " + std::to_string(state) + " " + getStateName(state));
        }
    }

    engine::Director director_;
    State lastState_ = INITIALIZED;
    bool takeMoves_ = false;
};

// --- the spy: a bare client ---------------------------------------------------------------------

class SpyDriver : private LB::Listener {
  public:
    SpyDriver() : client_(*this, TRELLINE_PHOTON_APP_ID, TRELLINE_PHOTON_APP_VERSION) {}

    void frame() {
        client_.service(true);
        std::this_thread::sleep_for(kFrameSleep);
    }

    bool handle(const std::string& command, std::istringstream& args) {
        if (command == "pass") {
            int frames = 1;
            args >> frames;
            for (int i = 0; i < frames; ++i) frame();
        } else if (command == "connect") {
            client_.connect(LB::AuthenticationValues(), JString(L"Spy"));
        } else if (command == "create") {
            // A two-player room that shows its players' user ids, so the spy can read them;
            // "create closed" makes one nobody can join.
            std::string kind;
            args >> kind;
            LB::RoomOptions options;
            options.setMaxPlayers(2).setPublishUserID(true).setIsOpen(kind != "closed");
            client_.opCreateRoom(JString(), options);
        } else if (command == "joinRandom") {
            joinResultSeen_ = false;
            client_.opJoinRandomRoom(Hashtable(), 2);
        } else if (command == "send") {
            int code = 0;
            int value = 0;
            args >> code >> value;
            if (!client_.opRaiseEvent(true, value, static_cast<nByte>(code))) say("refused send");
        } else if (command == "sendlong") {
            int code = 0;
            long long value = 0;
            args >> code >> value;
            if (!client_.opRaiseEvent(true, value, static_cast<nByte>(code))) say("refused send");
        } else if (command == "leave") {
            client_.opLeaveRoom();
        } else if (command == "wait") {
            std::string what;
            int value = 0;
            args >> what >> value;
            for (int i = 0; i < kMaxWaitFrames; ++i) {
                if (what == "connected" && connected_) return true;
                if (what == "room" && inRoom_) return true;
                if (what == "joinRandom" && joinResultSeen_) return true;
                if (what == "joined" && joinedPlayers_ >= value) return true;
                if (what == "customs" && customs_ >= value) return true;
                frame();
            }
            say("timeout wait " + what);
        } else {
            return false;
        }
        return true;
    }

  private:
    void debugReturn(int /*debugLevel*/, const JString& /*string*/) override {}
    void connectionErrorReturn(int errorCode) override {
        say("result connectionError " + std::to_string(errorCode));
    }
    void clientErrorReturn(int /*errorCode*/) override {}
    void warningReturn(int /*warningCode*/) override {}
    void serverErrorReturn(int /*errorCode*/) override {}
    void joinRoomEventAction(int playerNr, const JVector<int>& /*playernrs*/,
                             const LB::Player& player) override {
        if (playerNr == client_.getCurrentlyJoinedRoom().getLocalPlayerNumber()) return;
        ++joinedPlayers_;
        say("joined " + std::to_string(playerNr) + " " +
            orDash(player.getName().UTF8Representation()) + " " +
            orDash(player.getUserID().UTF8Representation()));
    }
    void leaveRoomEventAction(int playerNr, bool isInactive) override {
        say("left " + std::to_string(playerNr) + " " + (isInactive ? "inactive" : "gone"));
    }
    void customEventAction(int /*playerNr*/, nByte eventCode, const Object& content) override {
        ++customs_;
        JString value;
        content.toString(value, false);
        const char* type = content.getType() == ExitGames::Common::TypeCode::INTEGER ? "int"
                           : content.getType() == ExitGames::Common::TypeCode::LONG  ? "long"
                                                                                     : "other";
        say("custom " + std::to_string(eventCode) + " " + type + " " + value.UTF8Representation());
    }
    void connectReturn(int errorCode, const JString& /*errorString*/, const JString& /*region*/,
                       const JString& /*cluster*/) override {
        connected_ = errorCode == 0;
        say("result connect " + std::to_string(errorCode));
    }
    void disconnectReturn() override { say("result disconnect 0"); }
    void createRoomReturn(int /*localPlayerNr*/, const Hashtable& /*roomProperties*/,
                          const Hashtable& /*playerProperties*/, int errorCode,
                          const JString& /*errorString*/) override {
        inRoom_ = errorCode == 0;
        say("result create " + std::to_string(errorCode));
    }
    void joinRandomRoomReturn(int /*localPlayerNr*/, const Hashtable& /*roomProperties*/,
                              const Hashtable& /*playerProperties*/, int errorCode,
                              const JString& /*errorString*/) override {
        inRoom_ = errorCode == 0;
        joinResultSeen_ = true;
        say("result joinRandom " + std::to_string(errorCode));
    }
    void leaveRoomReturn(int errorCode, const JString& /*errorString*/) override {
        inRoom_ = false;
        say("result leave " + std::to_string(errorCode));
    }
    void onAvailableRegions(const JVector<JString>& availableRegions,
                            const JVector<JString>& /*availableRegionServers*/) override {
        client_.selectRegion(availableRegions[0]);
    }

    LB::Client client_;
    bool connected_ = false;
    bool inRoom_ = false;
    bool joinResultSeen_ = false;
    int joinedPlayers_ = 0;
    int customs_ = 0;
};

template <typename Driver>
int serve(Driver& driver) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream args(line);
        std::string command;
        args >> command;
        if (command.empty()) continue;
        if (command == "quit") break;
        if (driver.handle(command, args)) {
            say("done " + command);
        } else {
            say("error unknown command: " + line);
        }
    }
    say("bye");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "game") {
        GameDriver driver;
        return serve(driver);
    }
    if (role == "spy") {
        SpyDriver driver;
        return serve(driver);
    }
    std::cerr << "usage: netlogic_driver game|spy  (commands on stdin)\n";
    return 2;
}

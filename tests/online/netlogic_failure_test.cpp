// The network logic when things go wrong: cancelled and failed room requests, the background
// round trip, no server, and the server going away.
#include <string>
#include <vector>

#include "netlogic_fixture.h"

namespace netlogic_test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using NetworkLogicFailure = OnlineTest;

// Asks for a room with nobody waiting and lets the answer play out; the states passed through.
std::vector<int> createRoom(Driver& game) {
    auto lines = game.run("joinOrCreate");
    EXPECT_THAT(lines, Contains("roomCreated 1"));
    const auto joined = game.run("wait event EVENT_ON_JOINED_ROOM 1");
    const auto settled = game.run("pass 20");
    lines.insert(lines.end(), joined.begin(), joined.end());
    lines.insert(lines.end(), settled.begin(), settled.end());
    return statesIn(lines);
}

TEST_F(NetworkLogicFailure, ACancelWhileACreationIsPendingLeavesAtOnceAndEndsConnected) {
    Driver& game = connectedGame(0);
    // The cancel comes before any pass could bring the creation's result.
    game.run("joinOrCreate");
    game.run("cancel");
    const auto lines = game.run("wait state 2");
    EXPECT_THAT(statesIn(lines), ElementsAre(6, 2)) << joined(lines);

    // The room is gone: nobody finds it.
    Driver& spy = driver("spy");
    spy.run("connect");
    spy.run("wait connected");
    spy.run("joinRandom");
    EXPECT_THAT(spy.run("wait joinRandom"), Contains("result joinRandom 32760"));

    // The cancel is spent: the next search keeps its room.
    game.run("wait players 0");
    EXPECT_THAT(createRoom(game), ElementsAre(3, 4));
}

TEST_F(NetworkLogicFailure, ARandomJoinWithNoOpenRoomFailsAndStaysConnected) {
    // One player alone in a closed room: the count is odd, yet there is no room to join.
    spyInRoom("closed");
    Driver& game = connectedGame(1);
    EXPECT_THAT(game.run("joinOrCreate"), Contains("roomCreated 0"));

    const auto failure = passUntilLogged(game, "joinRandomRoomReturn");
    ASSERT_TRUE(failure) << joined(game.process().stderrLog());
    EXPECT_THAT(*failure, StartsWith("E/Photon-Demo: "));
    const auto after = game.run("pass 20");
    EXPECT_THAT(statesIn(after), ElementsAre()) << joined(after);
    EXPECT_THAT(game.run("state"), Contains("state 2 connected successfully!"));

    // The same request of a bare client shows the code the game's client got.
    Driver& other = driver("spy");
    other.run("connect");
    other.run("wait connected");
    other.run("joinRandom");
    EXPECT_THAT(other.run("wait joinRandom"), Contains("result joinRandom 32760"));
}

TEST_F(NetworkLogicFailure, GoingToTheBackgroundReconnectsExactlyOnce) {
    Driver& game = connectedGame(0);
    game.run("background");
    EXPECT_THAT(game.run("flags"), Contains("flags 0 0 1"));
    auto lines = game.run("wait event EVENT_ON_CONNECTED");
    const auto more = game.run("pass 60");
    lines.insert(lines.end(), more.begin(), more.end());
    EXPECT_EQ(countOf(lines, "event EVENT_ON_DISCONNECTED"), 1) << joined(lines);
    EXPECT_EQ(countOf(lines, "event EVENT_ON_CONNECTED"), 1) << joined(lines);
    EXPECT_THAT(game.run("state"), Contains("state 2 connected successfully!"));
    EXPECT_THAT(game.run("flags"), Contains("flags 0 0 0"));

    // The flag is spent: a later disconnect that is not a trip to the background stays one.
    game.run("disconnect");
    auto after = game.run("wait state 8");
    const auto settled = game.run("pass 60");
    after.insert(after.end(), settled.begin(), settled.end());
    EXPECT_THAT(statesIn(after), ElementsAre(8)) << joined(after);
    EXPECT_THAT(after, Not(Contains("event EVENT_ON_CONNECTED"))) << joined(after);
}

TEST_F(NetworkLogicFailure, AServerOfAnotherApplicationRefusesTheGame) {
    stopServer();
    startServer({"--app-id", "00000000-0000-0000-0000-000000000000"});
    Driver& game = driver("game");
    const auto lines = game.run("wait state 7");
    EXPECT_THAT(lines, Contains("state 7 oops! can't contact server")) << joined(lines);
    EXPECT_THAT(lines, Not(Contains("event EVENT_ON_CONNECTED"))) << joined(lines);
    EXPECT_TRUE(server().readErrorUntil([](const std::string& line) {
        return line.find("refused: wrong application id") != std::string::npos;
    })) << joined(server().stderrLog());
    // The refusal is logged as an error on the game's side too, and neither side logs the id.
    EXPECT_TRUE(game.process().readErrorUntil(
        [](const std::string& line) { return line.rfind("E/Photon-Demo: ", 0) == 0; }));
    game.run("pass 5");
    while (game.process().readErrorLine(std::chrono::milliseconds(0))) {
    }
    EXPECT_THAT(game.process().stderrLog(), Not(Contains(HasSubstr(TRELLINE_PHOTON_APP_ID))));
    EXPECT_THAT(server().stderrLog(), Not(Contains(HasSubstr(TRELLINE_PHOTON_APP_ID))));
}

TEST_F(NetworkLogicFailure, ACancelLeftOverFromTheBackgroundDoesNotTakeBackTheNextRoom) {
    Driver& game = connectedGame(0);
    // The search pop-up's cancel on the way to the background, with the creation still pending.
    game.run("joinOrCreate");
    game.run("background");
    game.run("cancel");
    game.run("wait event EVENT_ON_DISCONNECTED");
    game.run("wait event EVENT_ON_CONNECTED");
    game.run("wait players 0");
    EXPECT_THAT(createRoom(game), ElementsAre(3, 4));
}

TEST_F(NetworkLogicFailure, NoServerListeningGivesDisconnectingWithItsText) {
    stopServer();
    Driver& game = driverWithoutServer();
    const auto lines = game.run("wait state 7");
    EXPECT_THAT(lines, Contains("state 7 oops! can't contact server")) << joined(lines);
    EXPECT_THAT(lines, Not(Contains("event EVENT_ON_CONNECTED")));
    EXPECT_TRUE(game.process().readErrorUntil(
        [](const std::string& line) { return line.rfind("E/Photon-Demo: ", 0) == 0; }));
}

TEST_F(NetworkLogicFailure, TheServerKilledWhileInARoomGivesDisconnected) {
    Driver& game = connectedGame(0);
    game.run("joinOrCreate");
    game.run("wait state 4");
    killServer();
    const auto lines = game.run("wait state 8");
    EXPECT_THAT(lines, Contains("state 8 disconnected! trying to reconnect..")) << joined(lines);
    // A lost connection is only logged; no disconnect event is posted for it.
    EXPECT_THAT(lines, Not(Contains("event EVENT_ON_DISCONNECTED")));
}

}  // namespace
}  // namespace netlogic_test

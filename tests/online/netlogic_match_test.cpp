// Online matches of the game's network logic: real trelline-server on loopback, each client its
// own process.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "netlogic_fixture.h"
#include "server_raw_client.h"

namespace netlogic_test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

using NetworkLogicMatch = OnlineTest;

TEST_F(NetworkLogicMatch, AFreshClientConnectsOnItsFirstPassAsAndroidWithNoUserId) {
    Driver& spy = spyInRoom();

    Driver& game = driver("game");
    EXPECT_THAT(game.run("state"), Contains("state 0 Welcome!"));
    EXPECT_THAT(game.run("pass 1"), Contains("state 1 connecting to server"));
    const auto connecting = game.run("wait state 2");
    EXPECT_THAT(statesIn(connecting), ElementsAre(2)) << joined(connecting);
    EXPECT_EQ(countOf(connecting, "event EVENT_ON_CONNECTED"), 1) << joined(connecting);

    game.run("wait players 1");
    EXPECT_THAT(game.run("joinOrCreate"), Contains("roomCreated 0"));
    game.run("wait state 4");
    // The spy's room publishes user ids: the game's first connection carries none.
    EXPECT_THAT(spy.run("wait joined 1"), Contains("joined 2 Android -"));
}

TEST_F(NetworkLogicMatch, TheManagersConnectCarriesTheClockAsUserId) {
    Driver& spy = spyInRoom();

    Driver& game = driver("game");
    EXPECT_THAT(game.run("connect"), Contains("state 1 connecting to server"));
    game.run("wait state 2");
    game.run("wait players 1");
    game.run("joinOrCreate");
    game.run("wait state 4");
    EXPECT_THAT(spy.run("wait joined 1"), Contains(MatchesRegex("joined 2 Android -?[0-9]+")));
}

TEST_F(NetworkLogicMatch, TheServerSeesTheGameConnectAsAndroid) {
    connectedGame();
    EXPECT_TRUE(server().readErrorUntil([](const std::string& line) {
        return line.find("connected as 'Android'") != std::string::npos;
    })) << joined(server().stderrLog());
}

TEST_F(NetworkLogicMatch, TwoClientsMeetTradeAMoveAndPartCleanly) {
    Driver& a = connectedGame(0);
    auto aJoining = a.run("joinOrCreate");
    EXPECT_THAT(aJoining, Contains("roomCreated 1"));
    const auto aJoined = a.run("wait event EVENT_ON_JOINED_ROOM 1");
    aJoining.insert(aJoining.end(), aJoined.begin(), aJoined.end());
    EXPECT_THAT(statesIn(aJoining), ElementsAre(3, 4)) << joined(aJoining);

    // An odd count means someone waits alone: B joins at random and both see two players.
    Driver& b = connectedGame(1);
    auto bJoining = b.run("joinOrCreate");
    EXPECT_THAT(bJoining, Contains("roomCreated 0"));
    const auto bJoined = b.run("wait event EVENT_ON_JOINED_ROOM 2");
    bJoining.insert(bJoining.end(), bJoined.begin(), bJoined.end());
    EXPECT_THAT(statesIn(bJoining), ElementsAre(4)) << joined(bJoining);
    EXPECT_THAT(a.run("wait event EVENT_ON_JOINED_ROOM 2"), Not(Contains(StartsWith("timeout"))));

    // While both are in the room every pass raises a keep-busy event; the other side ignores them.
    b.run("pass 30");
    a.run("pass 30");
    EXPECT_THAT(a.run("flags"), Contains("flags 0 0 0"));
    EXPECT_THAT(b.run("flags"), Contains("flags 0 0 0"));

    b.run("send 4");
    b.run("pass 1");
    EXPECT_THAT(a.run("wait update"), Not(Contains(StartsWith("timeout"))));
    EXPECT_THAT(a.run("flags"), Contains("flags 1 4 0"));

    // A leaves: B hears of it; A's LEFT becomes CONNECTED on the very next pass.
    a.run("leave");
    const auto aLeft = a.run("wait state 6");
    EXPECT_THAT(statesIn(aLeft), ElementsAre(6)) << joined(aLeft);
    const auto nextPass = a.run("pass 1");
    EXPECT_THAT(statesIn(nextPass), ElementsAre(2)) << joined(nextPass);
    EXPECT_THAT(b.run("wait event EVENT_ROOM_LEFT"), Not(Contains(StartsWith("timeout"))));
}

// What the game puts on the wire, read by a bare client in its room: keep-busy counters as 64-bit
// values that may be dropped, the move as a 32-bit cell index that must arrive, both on channel 0.
TEST_F(NetworkLogicMatch, MovesTravelReliablyAndKeepBusyCountersUnreliably) {
    const auto port =
        static_cast<std::uint16_t>(std::stoi(serverUrl().substr(serverUrl().rfind(':') + 1)));
    server_test::RawClient raw(port);
    ASSERT_TRUE(raw.ok());
    ASSERT_TRUE(raw.greet(TRELLINE_PHOTON_APP_ID));
    ASSERT_TRUE(raw.send(trelline::wire::CreateRoom{"", 2, true, true, 0, 10000, false, false}));
    const auto created = raw.receiveA<trelline::wire::RoomResult>();
    ASSERT_TRUE(created && created->errorCode == 0);

    Driver& game = connectedGame(1);
    game.run("joinOrCreate");
    game.run("wait state 4");
    game.run("pass 3");
    game.run("send 4");
    game.run("pass 2");

    std::vector<trelline::wire::CustomEvent> received;
    while (received.empty() || received.back().code != 1) {
        auto event = raw.receiveA<trelline::wire::CustomEvent>();
        ASSERT_TRUE(event) << "no move after " << received.size() << " events";
        received.push_back(*event);
    }
    ASSERT_GE(received.size(), 4u);  // at least the three passes before the move
    std::int64_t expectedCounter = 1;
    for (std::size_t i = 0; i + 1 < received.size(); ++i) {
        const auto& keepBusy = received[i];
        EXPECT_EQ(keepBusy.code, 0) << i;
        EXPECT_FALSE(keepBusy.reliable) << i;
        EXPECT_EQ(keepBusy.channel, 0) << i;
        EXPECT_EQ(keepBusy.senderNr, 2) << i;
        EXPECT_EQ(keepBusy.content, trelline::wire::Value(expectedCounter++)) << i;
    }
    const auto& move = received.back();
    EXPECT_TRUE(move.reliable);
    EXPECT_EQ(move.channel, 0);
    EXPECT_EQ(move.senderNr, 2);
    EXPECT_EQ(move.content, trelline::wire::Value(std::int32_t{4}));
}

TEST_F(NetworkLogicMatch, KeepBusyCountersRunFromOneAndAreNeverReset) {
    Driver& spy = spyInRoom();

    Driver& game = connectedGame(1);
    game.run("joinOrCreate");
    game.run("wait state 4");
    game.run("pass 3");
    const auto first = spy.run("wait customs 3");
    EXPECT_THAT(first, Contains("custom 0 long 1"));
    EXPECT_THAT(first, Contains("custom 0 long 2"));
    EXPECT_THAT(first, Contains("custom 0 long 3"));

    // A move travels as a 32-bit value on code 1.
    game.run("send 4");
    game.run("pass 1");
    EXPECT_THAT(spy.run("wait customs 5"), Contains("custom 1 int 4"));

    // In the next room the count goes on.
    game.run("leave");
    game.run("wait state 2");
    spy.run("leave");
    spy.run("pass 5");
    spy.run("create");
    spy.run("wait room");
    game.run("wait players 1");
    game.run("joinOrCreate");
    game.run("wait state 4");
    game.run("pass 1");
    const auto later = spy.run("wait customs 6");
    EXPECT_THAT(later, Not(Contains("custom 0 long 1"))) << joined(later);
    EXPECT_THAT(later, Contains(MatchesRegex("custom 0 long [0-9]+"))) << joined(later);
}

// The matchmaking choice follows the parity of the players inside rooms: an odd count means
// someone waits alone, so the game joins at random; an even one, so it makes its own room.
struct CountCase {
    const char* name;
    int pairs;   // rooms of two bare clients
    bool alone;  // and one more bare client alone in an open room
    bool joins;  // the game asks for a random join rather than creating
};

void PrintTo(const CountCase& countCase, std::ostream* out) {
    *out << countCase.name;
}

class MatchmakingChoice : public OnlineTest, public testing::WithParamInterface<CountCase> {};

TEST_P(MatchmakingChoice, FollowsTheParityOfThePlayersInRooms) {
    for (int pair = 0; pair < GetParam().pairs; ++pair) {
        spyInRoom();
        Driver& second = driver("spy");
        second.run("connect");
        second.run("wait connected");
        second.run("joinRandom");
        ASSERT_THAT(second.run("wait joinRandom"), Contains("result joinRandom 0"));
    }
    if (GetParam().alone) spyInRoom();
    const int count = 2 * GetParam().pairs + (GetParam().alone ? 1 : 0);

    Driver& game = connectedGame(count);
    auto lines = game.run("joinOrCreate");
    EXPECT_THAT(lines, Contains(GetParam().joins ? "roomCreated 0" : "roomCreated 1"));
    const auto entered = game.run(GetParam().joins ? "wait event EVENT_ON_JOINED_ROOM 2"
                                                   : "wait event EVENT_ON_JOINED_ROOM 1");
    lines.insert(lines.end(), entered.begin(), entered.end());
    // A random join stays CONNECTED until it is in; only a creation passes through JOINING.
    const std::vector<int> states = GetParam().joins ? std::vector<int>{4} : std::vector<int>{3, 4};
    EXPECT_EQ(statesIn(lines), states) << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(NetworkManager, MatchmakingChoice,
                         testing::Values(CountCase{"NobodyInRooms", 0, false, false},
                                         CountCase{"OneWaiting", 0, true, true},
                                         CountCase{"OnePairPlaying", 1, false, false},
                                         CountCase{"OnePairAndOneWaiting", 1, true, true}),
                         [](const testing::TestParamInfo<CountCase>& param) {
                             return std::string(param.param.name);
                         });

struct IncomingEvent {
    const char* name;
    const char* spyCommand;  // what the opponent sends
    bool played;             // whether the game takes it as a move
    const char* move;        // the move it becomes, when played
};

void PrintTo(const IncomingEvent& event, std::ostream* out) {
    *out << event.name;
}

class IncomingEvents : public OnlineTest, public testing::WithParamInterface<IncomingEvent> {};

std::vector<std::string> movesIn(const std::vector<std::string>& lines) {
    std::vector<std::string> moves;
    for (const auto& line : lines) {
        if (line.rfind("move ", 0) == 0) moves.push_back(line);
    }
    return moves;
}

TEST_P(IncomingEvents, OnlyACellIndexOnCodeOneBecomesAMove) {
    Driver& spy = spyInRoom();
    Driver& game = connectedGame(1);
    game.run("takeMoves");
    game.run("joinOrCreate");
    game.run("wait state 4");

    EXPECT_THAT(spy.run(GetParam().spyCommand), Not(Contains("refused send")));
    spy.run("pass 2");
    if (GetParam().played) {
        const auto lines = game.run(std::string("wait move ") + GetParam().move);
        EXPECT_THAT(movesIn(lines), ElementsAre(std::string("move ") + GetParam().move))
            << joined(lines);
        return;
    }
    // Nothing to wait for: a real move behind it on the same ordered stream marks the point by
    // which it would have been played.
    auto lines = game.run("pass 20");
    EXPECT_THAT(spy.run("send 1 2"), Not(Contains("refused send")));
    spy.run("pass 2");
    const auto marked = game.run("wait move 2");
    lines.insert(lines.end(), marked.begin(), marked.end());
    EXPECT_THAT(movesIn(lines), ElementsAre("move 2")) << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkLogic, IncomingEvents,
    testing::Values(IncomingEvent{"MoveOnCodeOne", "send 1 4", true, "4"},
                    IncomingEvent{"FirstCell", "send 1 0", true, "0"},
                    IncomingEvent{"LastCell", "send 1 8", true, "8"},
                    IncomingEvent{"KeepBusyCode", "sendlong 0 5", false, ""},
                    IncomingEvent{"UnknownCode", "send 7 5", false, ""},
                    // Refused rather than played: the game trusts a move to be a cell.
                    IncomingEvent{"CellPastTheBoard", "send 1 9", false, ""},
                    IncomingEvent{"NegativeCell", "send 1 -1", false, ""},
                    IncomingEvent{"MoveOfTheWrongType", "sendlong 1 4", false, ""}),
    [](const testing::TestParamInfo<IncomingEvent>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace netlogic_test

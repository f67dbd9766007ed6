// Rooms on trelline-server: creating, joining at random, the join and leave events, relaying
// custom events, the players-in-rooms count, and what keeps clients apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "photon_test_client.h"
#include "server_process.h"
#include "server_raw_client.h"

namespace {

using namespace server_test;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::StartsWith;

// The application id as narrow text. The server's --app-id and the raw client's greeting both take
// it from here, so they agree with the id the test clients use.
const std::string kAppIdText = kAppId.UTF8Representation();

// The room options the game uses: two players, seats kept "for ever", empty room kept 10 s.
LB::RoomOptions twoPlayerRoom(int playerTtl = 0x3fffffff) {
    // The 2 is the room's size, and the last two numbers are times in milliseconds. The default
    // playerTtl, 0x3fffffff, is 1,073,741,823 ms or about 12.4 days; 10000 is how long an empty
    // room is kept.
    return LB::RoomOptions(true, true, 2, EC::Hashtable(), EC::JVector<EC::JString>(),
                           EC::JString(), 0, playerTtl, 10000);
}

// Starts a new server process for each test, so a room left by one test can neither be found by
// another's random join nor block a name there. The helpers bring clients to a known state and
// clear their call records, which lets the tests compare the whole record with ElementsAre. They
// return void because the ASSERT macros need that.
class Rooms : public testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<ServerProcess>(std::vector<std::string>{"--app-id", kAppIdText});
    }

    // Connects and waits for the first count, then forgets what was recorded so far.
    void connect(TestClient& c) {
        ASSERT_TRUE(c.connectTo(server->url()));
        // Waiting for the first count as well as the connect result means later changes of the
        // count are not mixed up with the initial one.
        ASSERT_TRUE(serviceUntil(
            {&c}, [&] { return c.sawPrefix("connectReturn 0") && !c.lobbyStats.empty(); }));
        // Clears calls alone; events and lobbyStats keep what they hold.
        c.calls.clear();
    }
    void createRoom(TestClient& c, const char* name,
                    const LB::RoomOptions& options = twoPlayerRoom()) {
        ASSERT_TRUE(c.client.opCreateRoom(name, options));
        // The join event is recorded after the create result, so once it is there both records
        // are. Tests that look at later calls have to clear them first.
        ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("joinRoomEventAction"); }));
    }
    // b joins a's room at random; returns once both have seen the second player arrive.
    void joinPair(TestClient& a, TestClient& b) {
        // The 2 asks for a room of exactly that size. A room made with other options than
        // twoPlayerRoom's size would not be found.
        ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
        ASSERT_TRUE(serviceUntil({&a, &b}, [&] {
            // The player number matters for a: its record may still hold "joinRoomEventAction 1"
            // from creating the room, and the bare prefix would match that at once, before b has
            // arrived.
            return b.sawPrefix("joinRoomEventAction") && a.sawPrefix("joinRoomEventAction 2");
        }));
    }
    // A room with a as player 1 and b as player 2, records cleared.
    void match(TestClient& a, TestClient& b, const LB::RoomOptions& options = twoPlayerRoom()) {
        // Both connect before the room is made, and a creates it, which is what fixes the numbers:
        // a is 1 and b is 2. Tests rely on them, for example when they expect sender 1 or
        // "leaveRoomEventAction 2".
        connect(a);
        connect(b);
        createRoom(a, "match", options);
        joinPair(a, b);
        a.calls.clear();
        b.calls.clear();
    }

    // Belongs to the fixture, so it outlives the clients, which are locals of the test bodies.
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Rooms, TheCreatorIsPlayerOneAndSeesItsOwnJoin) {
    TestClient a;
    connect(a);
    createRoom(a, "-1234");
    // ElementsAre fixes the order too: first the result with the player's own number and error 0,
    // then the join event with that number and the list of players.
    EXPECT_THAT(a.calls, ElementsAre("createRoomReturn 1 0", "joinRoomEventAction 1 [1] Android"));
    EXPECT_EQ(a.client.getState(), LB::PeerStates::JOINED);
    EXPECT_EQ(a.client.getCurrentlyJoinedRoom().getName(), EC::JString(L"-1234"));
    EXPECT_EQ(a.client.getCurrentlyJoinedRoom().getMaxPlayers(), 2);
}

TEST_F(Rooms, ARandomJoinTellsEveryoneInTheRoomWithTheListOfPlayers) {
    TestClient a, b;
    connect(a);
    connect(b);
    createRoom(a, "r");
    // Drops a's own join, so that the comparison below sees just what b's arrival caused.
    a.calls.clear();
    joinPair(a, b);
    // The joiner gets a result and the event, the player already there the event alone. Both
    // events carry the full list, [1, 2], so the newcomer learns who was there before it.
    EXPECT_THAT(b.calls,
                ElementsAre("joinRandomRoomReturn 2 0", "joinRoomEventAction 2 [1, 2] Android"));
    EXPECT_THAT(a.calls, ElementsAre("joinRoomEventAction 2 [1, 2] Android"));
    EXPECT_EQ(b.client.getCurrentlyJoinedRoom().getName(), EC::JString(L"r"));
    EXPECT_EQ(a.client.getCurrentlyJoinedRoom().getPlayerCount(), 2);
}

TEST_F(Rooms, ARandomJoinWithNoOpenRoomFailsWithNoMatchFound) {
    TestClient b;
    connect(b);
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&b}, [&] { return b.sawPrefix("joinRandomRoomReturn"); }));
    // A failed request reports player number -1 and an error code, and no join event follows. The
    // client is back in CONNECTED and can go on to create a room of its own.
    EXPECT_THAT(b.calls, ElementsAre("joinRandomRoomReturn -1 32760"));
    EXPECT_EQ(b.client.getState(), LB::PeerStates::CONNECTED);
}

TEST_F(Rooms, AFullRoomIsNotOfferedToARandomJoin) {
    TestClient a, b, c;
    match(a, b);
    connect(c);
    // The room exists and has the right size; being full is the one thing that keeps it from
    // matching.
    ASSERT_TRUE(c.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&c}, [&] { return c.sawPrefix("joinRandomRoomReturn"); }));
    EXPECT_THAT(c.calls, ElementsAre("joinRandomRoomReturn -1 32760"));
}

TEST_F(Rooms, ATakenRoomNameFailsWithGameIdAlreadyExists) {
    TestClient a, b;
    connect(a);
    connect(b);
    createRoom(a, "same");
    // b is in no room, so the name is the sole reason for the refusal. The refusal comes back as a
    // result from the server; the call itself still returns true.
    ASSERT_TRUE(b.client.opCreateRoom(L"same", twoPlayerRoom()));
    ASSERT_TRUE(serviceUntil({&b}, [&] { return b.sawPrefix("createRoomReturn"); }));
    EXPECT_THAT(b.calls, ElementsAre("createRoomReturn -1 32766"));
    EXPECT_EQ(b.client.getState(), LB::PeerStates::CONNECTED);
}

TEST_F(Rooms, ARandomJoinTakesTheOldestOpenRoom) {
    TestClient first, second, joiner;
    connect(first);
    connect(second);
    connect(joiner);
    createRoom(first, "older");
    createRoom(second, "newer");
    // Both rooms have one free seat and the right size, so age decides. joinPair waits for first
    // to see player 2, so a join into "newer" would already fail there, by running out of time.
    joinPair(first, joiner);
    EXPECT_EQ(joiner.client.getCurrentlyJoinedRoom().getName(), EC::JString(L"older"));
}

TEST_F(Rooms, ARandomJoinForTwoSkipsRoomsOfAnotherSize) {
    TestClient three, two, joiner;
    connect(three);
    connect(two);
    connect(joiner);
    // Made first on purpose: a random join takes the oldest fitting room, so without the check on
    // size the joiner would land here and not in "for-two".
    createRoom(three, "for-three",
               LB::RoomOptions(true, true, 3, EC::Hashtable(), EC::JVector<EC::JString>(),
                               EC::JString(), 0, 0, 0));
    createRoom(two, "for-two");
    joinPair(two, joiner);
    EXPECT_EQ(joiner.client.getCurrentlyJoinedRoom().getName(), EC::JString(L"for-two"));
}

TEST_F(Rooms, ARoomRequestInsideARoomIsRefused) {
    TestClient a;
    connect(a);
    createRoom(a, "r");
    a.calls.clear();
    // The call returns true and the refusal arrives later as a result, -1 with error -3. The
    // client must stay in "r", as the room name below shows.
    ASSERT_TRUE(a.client.opCreateRoom(L"other", twoPlayerRoom()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("createRoomReturn"); }));
    EXPECT_THAT(a.calls, ElementsAre("createRoomReturn -1 -3"));
    EXPECT_EQ(a.client.getCurrentlyJoinedRoom().getName(), EC::JString(L"r"));
}

// ---- custom events --------------------------------------------------------------------------

struct EventCase {
    // content is what player 1 raises; type is the type code that must come out at player 2.
    const char* name;
    EC::Object content;
    EC::nByte type;
};

// WithParamInterface and not TestWithParam: Rooms already derives from testing::Test, and
// TestWithParam would add a second Test base.
class EventRelay : public Rooms, public testing::WithParamInterface<EventCase> {};

TEST_P(EventRelay, DeliversTheContentWithItsTypeToTheOtherPlayerOnly) {
    TestClient a, b;
    match(a, b);
    // The arguments are the reliable flag, the content and the event code, which b must see as 1.
    ASSERT_TRUE(a.client.opRaiseEvent(true, GetParam().content, 1));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !b.events.empty(); }));
    // The wait above ends with b's first event. This extra time gives a duplicate, or an echo to
    // the sender, the chance to turn up; without it the checks for one event at b and none at a
    // could pass too early.
    serviceFor({&a, &b}, std::chrono::milliseconds(100));
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0].sender, 1);
    EXPECT_EQ(b.events[0].code, 1);
    // The type is checked on its own because a number must keep its width: 4 sent as an int has to
    // arrive as INTEGER, not as LONG.
    EXPECT_EQ(b.events[0].content.getType(), GetParam().type);
    EXPECT_TRUE(b.events[0].content == GetParam().content);
    EXPECT_TRUE(a.events.empty());
}

// Values at the edges of their types: 1LL << 40 needs more than 32 bits, 200 fits a byte only when
// it is unsigned, -3 checks the sign, and the letter ñ lies outside ASCII. An empty Object must
// arrive as EG_NULL and still count as an event.
INSTANTIATE_TEST_SUITE_P(
    Contents, EventRelay,
    testing::Values(EventCase{"moveAsInt", EC::ValueObject<int>(4), EC::TypeCode::INTEGER},
                    EventCase{"counterAsLong", EC::ValueObject<long long>(1), EC::TypeCode::LONG},
                    EventCase{"largeLong", EC::ValueObject<long long>(1LL << 40),
                              EC::TypeCode::LONG},
                    EventCase{"byte", EC::ValueObject<EC::nByte>(200), EC::TypeCode::BYTE},
                    EventCase{"short", EC::ValueObject<short>(-3), EC::TypeCode::SHORT},
                    EventCase{"boolean", EC::ValueObject<bool>(true), EC::TypeCode::BOOLEAN},
                    EventCase{"double", EC::ValueObject<double>(0.5), EC::TypeCode::DOUBLE},
                    EventCase{"text", EC::ValueObject<EC::JString>(L"ñ"), EC::TypeCode::STRING},
                    EventCase{"nothing", EC::Object(), EC::TypeCode::EG_NULL}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Rooms, AMoveReadsBackAsA32BitValueAndAKeepBusyCounterAs64Bit) {
    TestClient a, b;
    match(a, b);
    // The static type of the argument picks the type that is sent: this variable goes out as 64
    // bits, the literal 4 below as 32. Changing the declaration to int would change what the
    // receiver has to read.
    long long counter = 1;
    ASSERT_TRUE(a.client.opRaiseEvent(false, counter, 0));
    ASSERT_TRUE(a.client.opRaiseEvent(true, 4, 1));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return b.events.size() == 2; }));
    // The unreliable event was raised first and has to stay first, even with a reliable one right
    // behind it.
    EXPECT_EQ(b.events[0].code, 0);
    EXPECT_EQ(EC::ValueObject<long long>(b.events[0].content).getDataCopy(), 1);
    EXPECT_EQ(b.events[1].code, 1);
    EXPECT_EQ(EC::ValueObject<int>(b.events[1].content).getDataCopy(), 4);
}

TEST_F(Rooms, EventsArriveInTheOrderSent) {
    TestClient a, b;
    match(a, b);
    // Each event carries its own index, so a lost, repeated or swapped one shows up as a mismatch
    // at its position.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(a.client.opRaiseEvent(true, i, 1));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return b.events.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(EC::ValueObject<int>(b.events[static_cast<std::size_t>(i)].content).getDataCopy(),
                  i);
}

TEST_F(Rooms, ReceiverGroupAllIncludesTheSender) {
    TestClient a, b;
    match(a, b);
    LB::RaiseEventOptions all;
    // By default the sender gets no copy, as EventRelay checks. With ALL, a receives its own event
    // too, with its own number, 1, as sender.
    all.setReceiverGroup(LB::ReceiverGroup::ALL);
    ASSERT_TRUE(a.client.opRaiseEvent(true, 7, 3, all));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !a.events.empty() && !b.events.empty(); }));
    EXPECT_EQ(a.events[0].sender, 1);
}

TEST_F(Rooms, OptionsThisLayerDoesNotOfferAreRefusedBeforeSending) {
    TestClient a, b;
    match(a, b);
    // The three calls below each set one unsupported option and leave the rest at 0 or null: a
    // list of target players, then the second argument, then the fifth. The refusal is the return
    // value itself, so nothing has to be serviced.
    const int targets[] = {2};
    EXPECT_FALSE(a.client.opRaiseEvent(true, 1, 1, LB::RaiseEventOptions(0, 0, targets, 1)));
    EXPECT_FALSE(a.client.opRaiseEvent(true, 1, 1, LB::RaiseEventOptions(0, 1)));
    EXPECT_FALSE(a.client.opRaiseEvent(true, 1, 1, LB::RaiseEventOptions(0, 0, nullptr, 0, 2)));
}

// The flag as it reaches a receiver, seen on the wire by a raw client in the room.
struct FlagCase {
    const char* name;
    bool reliable;
};

class ReliableFlag : public Rooms, public testing::WithParamInterface<FlagCase> {};

TEST_P(ReliableFlag, ReachesTheReceiverAsSent) {
    TestClient a;
    connect(a);
    createRoom(a, "r");
    // The raw client reads the decoded message itself, so the flag is seen as the server sent it
    // and not as the client library presents it.
    RawClient raw(server->port());
    ASSERT_TRUE(raw.ok());
    // greet sends version "2.0" by default. It has to equal the TestClient's version, since rooms
    // are not shared between versions and the join below would find nothing.
    ASSERT_TRUE(raw.greet(kAppIdText));
    ASSERT_TRUE(raw.send(trelline::wire::JoinRandomRoom{2}));
    // receiveA skips other messages, such as counts. The result's contents are not looked at here;
    // that the join worked is shown by a seeing player 2 in the next step.
    ASSERT_TRUE(raw.receiveA<trelline::wire::RoomResult>().has_value());
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("joinRoomEventAction 2"); }));
    ASSERT_TRUE(a.client.opRaiseEvent(GetParam().reliable, 4, 1));
    // Gives a its turn before the raw client waits. receiveA blocks this thread for up to five
    // seconds, and a is not serviced during that time.
    a.client.service();
    auto event = raw.receiveA<trelline::wire::CustomEvent>();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->reliable, GetParam().reliable);
    EXPECT_EQ(event->senderNr, 1);
    EXPECT_EQ(event->content, trelline::wire::Value(std::int32_t{4}));
}

INSTANTIATE_TEST_SUITE_P(Flags, ReliableFlag,
                         testing::Values(FlagCase{"reliable", true}, FlagCase{"unreliable", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- leaving ----------------------------------------------------------------------------------

TEST_F(Rooms, LeavingForGoodShowsTheOthersAnActiveLeave) {
    TestClient a, b;
    match(a, b);
    // false means b is not coming back. The room would keep seats for days, yet the others must
    // see "gone" and not "inactive".
    ASSERT_TRUE(b.client.opLeaveRoom(false));
    // The state changes within the call, before any servicing; the server's answer then brings it
    // back to CONNECTED.
    EXPECT_EQ(b.client.getState(), LB::PeerStates::LEAVING);
    // b's result and a's event travel on separate connections and may come in either order, so the
    // wait covers both.
    ASSERT_TRUE(
        serviceUntil({&a, &b}, [&] { return b.sawPrefix("leaveRoomReturn") && !a.calls.empty(); }));
    EXPECT_THAT(b.calls, ElementsAre("leaveRoomReturn 0"));
    EXPECT_THAT(a.calls, ElementsAre("leaveRoomEventAction 2 gone"));
    EXPECT_EQ(b.client.getState(), LB::PeerStates::CONNECTED);
    EXPECT_TRUE(b.client.getCurrentlyJoinedRoom().getName().isEmpty());
}

// How player 2 goes and what player 1 must then see. willComeBack has no effect when byDisconnect
// is set, since no leave request is made then.
struct LeaveCase {
    const char* name;
    int playerTtl;
    bool byDisconnect;
    bool willComeBack;
    const char* othersSee;
};

class LeaveFlag : public Rooms, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveFlag, TellsTheOthersWhetherTheSeatIsKept) {
    TestClient a, b;
    // The seat time is a property of the room, set by its creator a, although it is b who goes.
    match(a, b, twoPlayerRoom(GetParam().playerTtl));
    if (GetParam().byDisconnect) {
        b.client.disconnect();
    } else {
        ASSERT_TRUE(b.client.opLeaveRoom(GetParam().willComeBack));
    }
    // Waits on a alone, because b's own record depends on whether it left or disconnected.
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return !a.calls.empty(); }));
    EXPECT_THAT(a.calls, ElementsAre(GetParam().othersSee));
}

// A seat is kept if the room allows it and the player did not leave for good; a lost connection
// counts as meaning to come back. So 10000 gives "inactive" both ways, and 0 gives "gone" both
// ways, even with willComeBack true.
INSTANTIATE_TEST_SUITE_P(Cases, LeaveFlag,
                         testing::Values(LeaveCase{"leaveMeaningToComeBack", 10000, false, true,
                                                   "leaveRoomEventAction 2 inactive"},
                                         LeaveCase{"leaveMeaningToComeBackWithoutSeats", 0, false,
                                                   true, "leaveRoomEventAction 2 gone"},
                                         LeaveCase{"disconnectWithSeatsKept", 10000, true, false,
                                                   "leaveRoomEventAction 2 inactive"},
                                         LeaveCase{"disconnectWithoutSeats", 0, true, false,
                                                   "leaveRoomEventAction 2 gone"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RoomSeats, AnInactiveSeatExpiresAfterTheServersCapAndTheOthersSeeThePlayerGo) {
    // Not a Rooms test, because the server needs its own option: a cap of 300 ms on the time a
    // seat is kept.
    ServerProcess server({"--app-id", kAppIdText, "--max-player-ttl-ms", "300"});
    TestClient a, b;
    // Does what Rooms::connect does but leaves the records uncleared, so the checks below search
    // them with saw and Contains.
    for (TestClient* c : {&a, &b}) {
        ASSERT_TRUE(c->connectTo(server.url()));
        ASSERT_TRUE(serviceUntil(
            {c}, [&] { return c->sawPrefix("connectReturn 0") && !c->lobbyStats.empty(); }));
    }
    ASSERT_TRUE(a.client.opCreateRoom(L"r", twoPlayerRoom()));  // asks for ~12 days, gets 300 ms
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("joinRoomEventAction 1"); }));
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return a.sawPrefix("joinRoomEventAction 2"); }));
    b.client.disconnect();
    // b's departure shows up twice at a: "inactive" when the connection ends, then "gone" when the
    // seat expires. The room asked for 1,073,741,823 ms, so without the cap this wait would run
    // out.
    ASSERT_TRUE(serviceUntil({&a, &b}, [&] { return a.saw("leaveRoomEventAction 2 gone"); }));
    EXPECT_THAT(a.calls, Contains("leaveRoomEventAction 2 inactive"));
}

TEST_F(Rooms, LeavingWhenInNoRoomSucceeds) {
    TestClient a;
    connect(a);
    // Error 0 here means a caller can leave without first finding out whether it is in a room.
    ASSERT_TRUE(a.client.opLeaveRoom());
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("leaveRoomReturn"); }));
    EXPECT_THAT(a.calls, ElementsAre("leaveRoomReturn 0"));
}

TEST_F(Rooms, LeavingRightAfterCreatingGetsBothResultsAndTheRoomIsNotOfferedAfterwards) {
    TestClient a, b;
    connect(a);
    connect(b);
    ASSERT_TRUE(a.client.opCreateRoom(L"cancelled", twoPlayerRoom()));
    // Sent without servicing in between, so the client asks to leave before it knows that the room
    // was created. The server answers in order, hence the create result and join event still come
    // before the leave result.
    ASSERT_TRUE(a.client.opLeaveRoom());
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("leaveRoomReturn"); }));
    EXPECT_THAT(a.calls, ElementsAre("createRoomReturn 1 0", "joinRoomEventAction 1 [1] Android",
                                     "leaveRoomReturn 0"));
    // The options ask for an empty room to be kept for 10 s, so this one may well still exist. It
    // must not match all the same: b would end up alone in a room its creator has given up.
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&b}, [&] { return b.sawPrefix("joinRandomRoomReturn"); }));
    EXPECT_THAT(b.calls, ElementsAre("joinRandomRoomReturn -1 32760"));
}

TEST_F(Rooms, EventsAreNotSentWhileLeaving) {
    TestClient a, b;
    match(a, b);
    ASSERT_TRUE(a.client.opLeaveRoom());
    // No servicing happens between the two calls, so the refusal comes from the client's own
    // LEAVING state and not from the server.
    EXPECT_FALSE(a.client.opRaiseEvent(false, 1LL, 0));
}

// ---- counts and scopes -----------------------------------------------------------------------

TEST_F(Rooms, ThePlayersInRoomsCountFollowsCreatesJoinsAndLeaves) {
    TestClient watcher, a, b;
    connect(watcher);
    connect(a);
    connect(b);
    // All three clients are serviced although just the watcher's count is read: the requests of a
    // and b make progress only while they are serviced. The watcher never enters a room and so
    // never counts itself.
    auto countBecomes = [&](int n) {
        return serviceUntil({&watcher, &a, &b},
                            [&] { return watcher.client.getCountPlayersIngame() == n; });
    };
    createRoom(a, "r");
    EXPECT_TRUE(countBecomes(1));
    joinPair(a, b);
    EXPECT_TRUE(countBecomes(2));
    ASSERT_TRUE(a.client.opLeaveRoom());
    EXPECT_TRUE(countBecomes(1));
    // The room keeps b's seat for days, but an inactive player is not counted, so the count drops
    // from 1 to 0 at once and not when the seat expires.
    b.client.disconnect();
    EXPECT_TRUE(countBecomes(0));
}

TEST_F(Rooms, TwoApplicationVersionsNeverMeet) {
    // The application id is the same for both; the version is the one difference.
    TestClient oldVersion(kAppId, L"2.0"), newVersion(kAppId, L"2.1");
    connect(oldVersion);
    connect(newVersion);
    createRoom(oldVersion, "r");
    // That something does not arrive cannot be waited for, so this allows a fixed time. Without it
    // the 0 below could just be the count from before the room was made.
    serviceFor({&oldVersion, &newVersion},
               std::chrono::milliseconds(500));  // counts go out meanwhile
    EXPECT_EQ(newVersion.client.getCountPlayersIngame(), 0);
    ASSERT_TRUE(newVersion.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(
        serviceUntil({&newVersion}, [&] { return newVersion.sawPrefix("joinRandomRoomReturn"); }));
    EXPECT_THAT(newVersion.calls, ElementsAre("joinRandomRoomReturn -1 32760"));
    // Names must be unique within one version only. "r" is still in use under 2.0, where a second
    // attempt would get 32766.
    ASSERT_TRUE(
        newVersion.client.opCreateRoom(L"r", twoPlayerRoom()));  // the same name is free there
    ASSERT_TRUE(
        serviceUntil({&newVersion}, [&] { return newVersion.sawPrefix("createRoomReturn"); }));
    // Contains, because the failed random join is still in the record.
    EXPECT_THAT(newVersion.calls, Contains("createRoomReturn 1 0"));
}

TEST(RoomScopes, ApplicationIdsNeverMeetOnAServerThatAcceptsAnyId) {
    ServerProcess server;  // no --app-id: any id accepted
    TestClient a(L"aaaaaaaa-0000-0000-0000-000000000000"),
        b(L"bbbbbbbb-0000-0000-0000-000000000000");
    // Rooms::connect is tied to the fixture's server, so the clients connect by hand here and keep
    // their connectReturn records.
    for (TestClient* c : {&a, &b}) {
        ASSERT_TRUE(c->connectTo(server.url()));
        ASSERT_TRUE(serviceUntil({c}, [&] { return c->sawPrefix("connectReturn 0"); }));
    }
    ASSERT_TRUE(a.client.opCreateRoom(L"r", twoPlayerRoom()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("createRoomReturn 1 0"); }));
    // a's room is open, of the right size and has a free seat; the application id alone keeps b
    // out of it.
    ASSERT_TRUE(b.client.opJoinRandomRoom(EC::Hashtable(), 2));
    ASSERT_TRUE(serviceUntil({&b}, [&] { return b.sawPrefix("joinRandomRoomReturn"); }));
    EXPECT_THAT(b.calls, Contains("joinRandomRoomReturn -1 32760"));
}

TEST(RoomLimits, OneClientCannotHoldMoreRoomsThanTheLimit) {
    ServerProcess server({"--max-rooms-per-client", "2"});
    TestClient a;
    ASSERT_TRUE(a.connectTo(server.url()));
    ASSERT_TRUE(serviceUntil({&a}, [&] { return a.sawPrefix("connectReturn 0"); }));
    // With a limit of 2, "one" and "two" are created and live on empty, still counted against the
    // client that made them. "three" is therefore refused, although the client is in no room at
    // that moment.
    for (const wchar_t* name : {L"one", L"two", L"three"}) {
        ASSERT_TRUE(a.client.opCreateRoom(name, twoPlayerRoom()));
        ASSERT_TRUE(a.client.opLeaveRoom());  // the empty room lives on for its time-to-live
    }
    // Waits for three leave results, not just the first. The leave after the refused create is
    // answered too, as leaving without a room succeeds, so the third result shows that every
    // create before it has been answered.
    ASSERT_TRUE(serviceUntil({&a}, [&] {
        return std::count_if(a.calls.begin(), a.calls.end(),
                             [](auto& c) { return c.rfind("leaveRoomReturn", 0) == 0; }) == 3;
    }));
    EXPECT_THAT(a.calls, Contains("createRoomReturn -1 -4"));
}

}  // namespace

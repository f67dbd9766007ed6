// How the network logic answers the room client's reports, seen through a sink that records every
// progress line and log entry, in one process with a real trelline-server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LoadBalancing-cpp/inc/Client.h"
#include "NetworkLogic.h"
#include "OutputListener.h"
#include "core/Events.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/headless_backend.h"
#include "server_process.h"
#include "server_raw_client.h"
#include "trelline/photon/ServerUrl.h"

namespace {

namespace LB = ExitGames::LoadBalancing;
using ExitGames::Common::JString;
using ExitGames::Common::JVector;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Keeps what the logic hands its sink: progress lines, and log entries as "<level> <text>".
class RecordingSink : public OutputListener {
  public:
    void debugReturn(int debugLevel, const JString& string) override {
        entries.push_back(std::to_string(debugLevel) + " " + string.UTF8Representation());
    }
    void write(const JString& str) override { written.push_back(str.UTF8Representation()); }
    void writeLine(const JString& str) override { lines.push_back(str.UTF8Representation()); }

    // The log entries at one level.
    [[nodiscard]] std::vector<std::string> entriesAt(int level) const {
        std::vector<std::string> found;
        const std::string prefix = std::to_string(level) + " ";
        for (const auto& entry : entries) {
            if (entry.rfind(prefix, 0) == 0) found.push_back(entry.substr(prefix.size()));
        }
        return found;
    }

    std::vector<std::string> lines;
    std::vector<std::string> written;
    std::vector<std::string> entries;
};

// Matchers for the entries of one level: one per text, each entry containing its text, in order.
std::vector<testing::Matcher<std::string>> containing(const std::vector<std::string>& texts) {
    std::vector<testing::Matcher<std::string>> matchers;
    for (const auto& text : texts) matchers.push_back(testing::HasSubstr(text));
    return matchers;
}

// The connection events the logic posts, heard through the engine's dispatcher.
class HeardEvents {
  public:
    HeardEvents() : director_(std::make_unique<engine::HeadlessBackend>()) {
        auto& dispatcher = director_.getEventDispatcher();
        for (const char* name :
             {core::Events::EVENT_ON_CONNECTED, core::Events::EVENT_ON_DISCONNECTED}) {
            const std::string eventName = name;
            dispatcher.addCustomListener(
                eventName, [this, eventName](engine::CustomEvent*) { names.push_back(eventName); });
        }
    }
    std::vector<std::string> names;

  private:
    engine::Director director_;
};

// Runs passes, as the screens do once per frame, until the state is `wanted`; whether it got
// there. The bound only ends a broken case; nothing here measures time.
bool passUntil(NetworkLogic& logic, State wanted) {
    for (int pass = 0; pass < 20000 && logic.getState() != wanted; ++pass) {
        logic.run();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return logic.getState() == wanted;
}

// The logic's side of the room client's listener. NetworkLogic keeps that interface to itself (only
// the client is meant to call it); these tests stand in for a client that offers no region, which
// ours never does, so they reach that base the one way the language allows from outside.
LB::Listener& reportsOf(NetworkLogic& logic) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
    return *(LB::Listener*)&logic;
#pragma GCC diagnostic pop
}

class NetworkLogicReports : public testing::Test {
  protected:
    void SetUp() override { trelline::photon::setServerUrl(server.url()); }
    void TearDown() override { trelline::photon::setServerUrl(""); }

    server_test::ServerProcess server{{"--app-id", TRELLINE_PHOTON_APP_ID, "--verbose"}};
    HeardEvents events;
    RecordingSink sink;
};

TEST_F(NetworkLogicReports, ConnectingOffersRegionsThenTheChoiceThenTheConnectResult) {
    NetworkLogic logic(&sink);
    ASSERT_TRUE(passUntil(logic, CONNECTED));
    // The region step comes between the request and the result, and the first region is taken.
    ASSERT_GE(sink.lines.size(), 4u);
    EXPECT_THAT(
        std::vector<std::string>(sink.lines.begin(), sink.lines.begin() + 4),
        ElementsAre("connecting to Photon", StartsWith("onAvailableRegions: [local] / [ws://"),
                    "selecting region: local", "connected to cluster default"));
    EXPECT_THAT(events.names, ElementsAre(core::Events::EVENT_ON_CONNECTED));
    EXPECT_THAT(sink.entriesAt(1), IsEmpty());
    EXPECT_THAT(sink.entriesAt(2), IsEmpty());
}

TEST_F(NetworkLogicReports, AnEmptyRegionListEndsAsAFailedConnectionThatTheRetryRecovers) {
    NetworkLogic logic(&sink);
    logic.connect(LB::AuthenticationValues());
    ASSERT_EQ(logic.getState(), CONNECTING);

    // A client that offers no region at all. Choosing "the first" would read past the list.
    EXPECT_NO_THROW(reportsOf(logic).onAvailableRegions(JVector<JString>(), JVector<JString>()));
    EXPECT_EQ(logic.getState(), DISCONNECTING);
    EXPECT_EQ(getStateName(logic.getState()), "oops! can't contact server");
    EXPECT_THAT(sink.lines, ElementsAre("connecting to Photon", "onAvailableRegions: [] / []"));
    EXPECT_THAT(sink.entriesAt(1),
                ElementsAre(AllOf(StartsWith("ERROR src/NetworkLogic:"),
                                  HasSubstr("onAvailableRegions()"), HasSubstr("no region"))));

    // The connection is given up: the client reports it closed, and no region was ever asked for
    // (the client would have refused that with a warning).
    ASSERT_TRUE(passUntil(logic, DISCONNECTED));
    EXPECT_THAT(sink.lines, Not(Contains(StartsWith("selecting region"))));
    EXPECT_EQ(sink.lines.back(), "disconnected");
    EXPECT_THAT(sink.entriesAt(2), IsEmpty());
    EXPECT_THAT(events.names, ElementsAre(core::Events::EVENT_ON_DISCONNECTED));

    // What the main menu does a little later: connect again, which now succeeds.
    sink.lines.clear();
    logic.connect(LB::AuthenticationValues());
    ASSERT_TRUE(passUntil(logic, CONNECTED));
    EXPECT_THAT(sink.lines, Contains("selecting region: local"));
    EXPECT_THAT(events.names,
                ElementsAre(core::Events::EVENT_ON_DISCONNECTED, core::Events::EVENT_ON_CONNECTED));
    EXPECT_THAT(sink.entriesAt(1), testing::SizeIs(1));
}

TEST_F(NetworkLogicReports, ARoomOfItsOwnIsAnnouncedKeptBusyAndLeft) {
    NetworkLogic logic(&sink);
    ASSERT_TRUE(passUntil(logic, CONNECTED));
    sink.lines.clear();

    logic.opCreateRoom();
    EXPECT_EQ(logic.getState(), JOINING);
    ASSERT_EQ(sink.lines.size(), 1u);
    std::smatch name;
    const std::string creating = sink.lines.front();
    ASSERT_TRUE(std::regex_match(creating, name, std::regex(R"(creating room (-?[0-9]+)\.\.\.)")))
        << creating;
    ASSERT_TRUE(passUntil(logic, JOINED));
    EXPECT_THAT(sink.lines, ElementsAre(creating, "... room " + name[1].str() + " has been created",
                                        "regularly sending dummy events now"));

    // Each pass in the room raises one keep-busy event, numbered on from the last.
    ASSERT_THAT(sink.written, IsEmpty());
    for (int pass = 0; pass < 3; ++pass) logic.run();
    ASSERT_EQ(sink.written.size(), 3u);
    const long first = std::stol(sink.written[0].substr(1));
    EXPECT_THAT(sink.written, ElementsAre("s" + std::to_string(first) + " ",
                                          "s" + std::to_string(first + 1) + " ",
                                          "s" + std::to_string(first + 2) + " "));

    logic.LeaveRoom();
    ASSERT_TRUE(passUntil(logic, LEFT));
    logic.run();
    EXPECT_EQ(logic.getState(), CONNECTED);
    EXPECT_THAT(sink.entriesAt(1), IsEmpty());
    EXPECT_THAT(sink.entriesAt(2), IsEmpty());
}

TEST_F(NetworkLogicReports, APendingCancelAnswersEvenAFailedRequestByLeaving) {
    NetworkLogic logic(&sink);
    ASSERT_TRUE(passUntil(logic, CONNECTED));
    sink.lines.clear();
    logic.cancelJoinRequested = true;
    reportsOf(logic).joinRandomRoomReturn(-1, ExitGames::Common::Hashtable(),
                                          ExitGames::Common::Hashtable(), 32760, L"no match found");
    EXPECT_THAT(sink.lines, IsEmpty());
    EXPECT_THAT(sink.entriesAt(1), IsEmpty());
    // The leave went out: the server's answer makes LEFT, which ends the cancel.
    ASSERT_TRUE(passUntil(logic, LEFT));
    EXPECT_FALSE(logic.cancelJoinRequested);
    logic.run();
    EXPECT_EQ(logic.getState(), CONNECTED);
}

// The name of a room the logic joins is its creator's choice: the progress line shows it escaped
// and cut short, so a peer can add no line of its own.
TEST_F(NetworkLogicReports, AJoinedRoomsNameIsShownEscapedAndCutShort) {
    server_test::RawClient creator(server.port());
    ASSERT_TRUE(creator.ok());
    ASSERT_TRUE(creator.greet(TRELLINE_PHOTON_APP_ID));
    const std::string name = "evil\nWARNING forged line" + std::string(100, 'A');
    ASSERT_TRUE(
        creator.send(trelline::wire::CreateRoom{name, 2, true, true, 0, 10000, false, false}));
    const auto created = creator.receiveA<trelline::wire::RoomResult>();
    ASSERT_TRUE(created && created->errorCode == 0);

    NetworkLogic logic(&sink);
    ASSERT_TRUE(passUntil(logic, CONNECTED));
    sink.lines.clear();
    logic.opJoinRandomRoom();
    ASSERT_TRUE(passUntil(logic, JOINED));
    EXPECT_THAT(sink.lines, Contains(R"(... room evil\nWARNING forged line)" +
                                     std::string(40, 'A') + "... has been successfully joined"));
}

// Reports a healthy server does not give on demand (failures, and the lobby calls this client never
// makes), handed to the logic directly while it is connecting: what each writes, logs and does to
// the state. Errors and warnings must reach the sink at their own level, the only ones the logger
// passes.
struct ReportCase {
    const char* name;
    std::function<void(LB::Listener&)> report;
    std::vector<std::string> lines;     // the progress lines, in order
    std::vector<std::string> errors;    // one text per level-1 entry, in order
    std::vector<std::string> warnings;  // one text per level-2 entry, in order
    State state;                        // afterwards; CONNECTING means unchanged
};

void PrintTo(const ReportCase& reportCase, std::ostream* out) {
    *out << reportCase.name;
}

class Reports : public NetworkLogicReports, public testing::WithParamInterface<ReportCase> {};

TEST_P(Reports, WriteLogAndChangeTheStateAsTheirRowSays) {
    NetworkLogic logic(&sink);
    logic.connect(LB::AuthenticationValues());
    sink.lines.clear();

    GetParam().report(reportsOf(logic));
    EXPECT_THAT(sink.lines, testing::ElementsAreArray(GetParam().lines));
    EXPECT_THAT(sink.entriesAt(1), testing::ElementsAreArray(containing(GetParam().errors)));
    EXPECT_THAT(sink.entriesAt(2), testing::ElementsAreArray(containing(GetParam().warnings)));
    EXPECT_EQ(logic.getState(), GetParam().state);
    EXPECT_THAT(events.names, IsEmpty());
}

const ExitGames::Common::Hashtable kNoProperties;

INSTANTIATE_TEST_SUITE_P(
    NetworkLogic, Reports,
    testing::Values(ReportCase{"ConnectionError",
                               [](LB::Listener& l) { l.connectionErrorReturn(1040); },
                               {"received connection error 1040"},
                               {"connectionErrorReturn() code: 1040"},
                               {},
                               DISCONNECTED},
                    ReportCase{"ClientError",
                               [](LB::Listener& l) { l.clientErrorReturn(5); },
                               {"received error 5 from client"},
                               {"clientErrorReturn() code: 5"},
                               {},
                               CONNECTING},
                    ReportCase{"ClientWarning",
                               [](LB::Listener& l) { l.warningReturn(7); },
                               {"received warning 7 from client"},
                               {},
                               {"warningReturn() code: 7"},
                               CONNECTING},
                    ReportCase{"ServerError",
                               [](LB::Listener& l) { l.serverErrorReturn(-2); },
                               {"received error -2 from server"},
                               {"serverErrorReturn() code: -2"},
                               {},
                               CONNECTING},
                    ReportCase{"RefusedConnect",
                               [](LB::Listener& l) {
                                   l.connectReturn(32767, L"invalid application id", JString(),
                                                   JString());
                               },
                               {},
                               {"connectReturn() invalid application id"},
                               {},
                               DISCONNECTING},
                    ReportCase{"FailedLeave",
                               [](LB::Listener& l) { l.leaveRoomReturn(-3, L"not now"); },
                               {},
                               {},
                               {},
                               DISCONNECTING},
                    ReportCase{"FailedCreate",
                               [](LB::Listener& l) {
                                   l.createRoomReturn(-1, kNoProperties, kNoProperties, 32766,
                                                      L"room name taken");
                               },
                               {"opCreateRoom() failed: room name taken"},
                               {"createRoomReturn() room name taken"},
                               {},
                               CONNECTED},
                    ReportCase{"FailedRandomJoin",
                               [](LB::Listener& l) {
                                   l.joinRandomRoomReturn(-1, kNoProperties, kNoProperties, 32760,
                                                          L"no match found");
                               },
                               {"opJoinRandomRoom() failed: no match found"},
                               {"joinRandomRoomReturn() no match found"},
                               {},
                               CONNECTED},
                    ReportCase{"LobbyJoined",
                               [](LB::Listener& l) { l.joinLobbyReturn(); },
                               {"joined lobby"},
                               {},
                               {},
                               CONNECTING},
                    ReportCase{"LobbyLeft",
                               [](LB::Listener& l) { l.leaveLobbyReturn(); },
                               {"left lobby"},
                               {},
                               {},
                               CONNECTING},
                    ReportCase{"LobbyStatistics",
                               [](LB::Listener& l) { l.onLobbyStatsUpdate({}); },
                               {"LobbyStats: []"},
                               {},
                               {},
                               CONNECTING},
                    ReportCase{"ClientLogEntry",
                               [](LB::Listener& l) { l.debugReturn(2, L"from the client"); },
                               {},
                               {},
                               {"from the client"},
                               CONNECTING}),
    [](const testing::TestParamInfo<ReportCase>& param) { return std::string(param.param.name); });

// A refused move is logged by its type and a short escaped form of its content: a peer's text
// neither adds lines of its own to the log nor fills it.
struct RefusedMoveCase {
    const char* name;
    ExitGames::Common::Object content;
    std::string shown;
};

void PrintTo(const RefusedMoveCase& refusedCase, std::ostream* out) {
    *out << refusedCase.name;
}

template <typename T>
ExitGames::Common::Object valueOf(const T& value) {
    return ExitGames::Common::ValueObject<T>(value);
}

class RefusedMoves : public testing::TestWithParam<RefusedMoveCase> {};

TEST_P(RefusedMoves, AreLoggedByTypeAndAShortEscapedForm) {
    RecordingSink sink;
    NetworkLogic logic(&sink);
    reportsOf(logic).customEventAction(1, 1, GetParam().content);
    const std::vector<std::string> warnings = sink.entriesAt(2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], testing::EndsWith("customEventAction() ignoring a move from player 1 "
                                               "that is not a cell index 0..8: " +
                                               GetParam().shown));
    for (const std::string& entry : sink.entries) {
        EXPECT_EQ(entry.find('\n'), std::string::npos) << entry;
        EXPECT_LT(entry.size(), 200u) << entry;
    }
}

INSTANTIATE_TEST_SUITE_P(
    NetworkLogic, RefusedMoves,
    testing::Values(RefusedMoveCase{"LongTextWithNewlines",
                                    valueOf(JString(L"evil\nWARNING forged line" +
                                                    std::wstring(4000, L'A') + L"\n")),
                                    R"(text of 4025 characters "evil\nWARNING forged line"...)"},
                    RefusedMoveCase{"TextWithQuotesControlsAndNonAscii",
                                    valueOf(JString(L"a\"b\\c\td\u00f1\u202e\r")),
                                    R"(text of 10 characters "a\"b\\c\u{9}d\u{f1}\u{202e}\u{d}")"},
                    RefusedMoveCase{"EmptyText", valueOf(JString()), R"(text of 0 characters "")"},
                    RefusedMoveCase{"CellOutOfRange", valueOf(9), "int 9"},
                    RefusedMoveCase{"LongCell", valueOf(std::int64_t{4294967298}),
                                    "long 4294967298"},
                    RefusedMoveCase{"ShortCell", valueOf(short{2}), "short 2"},
                    RefusedMoveCase{"ByteCell", valueOf(ExitGames::Common::nByte{2}), "byte 2"},
                    RefusedMoveCase{"WholeNumberFloat", valueOf(4.0f), "float 4"},
                    RefusedMoveCase{"Double", valueOf(-0.5), "double -0.5"},
                    RefusedMoveCase{"LargestDouble", valueOf(1.7976931348623157e308),
                                    "double 1.7976931348623157e+308"},
                    RefusedMoveCase{"Boolean", valueOf(true), "bool true"},
                    RefusedMoveCase{"Nothing", ExitGames::Common::Object(), "null"}),
    [](const testing::TestParamInfo<RefusedMoveCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace

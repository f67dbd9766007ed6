// The room-client layer's value types, log plumbing, server address setting, and what the client
// does with requests it cannot send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "photon_test_client.h"
#include "trelline/photon/ServerUrl.h"

namespace {

using namespace ExitGames::Common;
namespace LB = ExitGames::LoadBalancing;
using server_test::TestClient;

// Keeps the level and UTF-8 text of each entry in arrival order. Base and Logger are handed the
// sink itself, so it has to live for as long as it is set as their listener.
class RecordingSink : public BaseListener {
  public:
    std::vector<std::pair<int, std::string>> entries;
    void debugReturn(int level, const JString& text) override {
        entries.emplace_back(level, text.UTF8Representation());
    }
};

// ---- JString ----------------------------------------------------------------------------------

TEST(JString, ConcatenatesTextsAndNumbers) {
    long long counter = 3;
    EXPECT_EQ(JString(L"s") + counter + L" ", JString(L"s3 "));
    EXPECT_EQ(JString(L"received error ") + -5 + L" from client",
              JString(L"received error -5 from client"));
    EXPECT_EQ("creating room " + JString(L"-42") + "...", JString(L"creating room -42..."));
    EXPECT_EQ(JString() + 2147483647, JString(L"2147483647"));
}

TEST(JString, ConvertsToAndFromUtf8) {
    const JString text("contraseña ✓");
    // Length counts characters, not bytes: ten letters, the space and the check mark make 12,
    // while the UTF-8 form takes 15 bytes, two for ñ and three for ✓.
    EXPECT_EQ(text.length(), 12u);
    EXPECT_EQ(text.UTF8Representation(), "contraseña ✓");
}

TEST(JString, InvalidUtf8BecomesReplacementCharacters) {
    // 0xC3 announces a two-byte sequence, but the next byte, '(' (0x28), cannot continue one. Just
    // the lead byte turns into U+FFFD; '(' is kept and decoded by itself.
    const JString text("a\xC3(b");
    EXPECT_EQ(text.wstring(), std::wstring(L"a\uFFFD(b"));
}

// ---- values -------------------------------------------------------------------------------------

TEST(ValueObject, KeepsTheWidthOfIntegers) {
    EXPECT_EQ(ValueObject<int>(4).getType(), TypeCode::INTEGER);
    EXPECT_EQ(ValueObject<long long>(4).getType(), TypeCode::LONG);
    // std::int64_t is long on some platforms and long long on others. A template sees two
    // different types there even at equal width, and both have to give LONG.
    EXPECT_EQ(ValueObject<std::int64_t>(4).getType(), TypeCode::LONG);
    EXPECT_FALSE(Object(ValueObject<int>(4)) == Object(ValueObject<long long>(4)));
}

TEST(ValueObject, ReadsBackTheValueItWasMadeFrom) {
    const Object content = ValueObject<int>(4);
    EXPECT_EQ(ValueObject<int>(content).getDataCopy(), 4);
    ASSERT_NE(ValueObject<int>(content).getDataAddress(), nullptr);
    EXPECT_EQ(*ValueObject<int>(content).getDataAddress(), 4);
    EXPECT_EQ(ValueObject<JString>(ValueObject<JString>(L"x")).getDataCopy(), JString(L"x"));
}

TEST(ValueObject, ReadingAnotherTypeGivesZeroAndReportsIt) {
    RecordingSink sink;
    Base::setListener(&sink);
    const Object content = ValueObject<long long>(4);
    const ValueObject<int> wrong(content);
    // The listener is set for all of Base, not for one object. It is cleared before the checks
    // because a failing ASSERT leaves the test at once, and a pointer to the dead local sink must
    // not stay behind.
    Base::setListener(nullptr);
    // A copy of 0 could also be a genuine value; the null address is what reveals the type
    // mismatch.
    EXPECT_EQ(wrong.getDataCopy(), 0);
    EXPECT_EQ(wrong.getDataAddress(), nullptr);
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].first, DebugLevel::ERRORS);
    EXPECT_THAT(sink.entries[0].second, testing::HasSubstr("wanted a int value, found long"));
}

TEST(Object, DescribesItselfWithOrWithoutType) {
    EXPECT_EQ(ValueObject<int>(4).toString(), JString(L"4"));
    EXPECT_EQ(ValueObject<long long>(-1).toString(true), JString(L"-1 (long)"));
    EXPECT_EQ(Object().toString(), JString(L"null"));
}

TEST(JVector, DescribesItsElements) {
    EXPECT_EQ((JVector<int>{1, 2}).toString(), JString(L"[1, 2]"));
    EXPECT_EQ((JVector<JString>{L"eu"}).toString(), JString(L"[eu]"));
    EXPECT_EQ(JVector<int>().toString(), JString(L"[]"));
    EXPECT_EQ((JVector<LB::LobbyStatsResponse>{LB::LobbyStatsResponse(L"", 0, 3, 2)}).toString(),
              JString(L"[{name=\"\", type=0, peers=3, rooms=2}]"));
}

TEST(JVector, IndexPastTheEndThrowsInsteadOfReading) {
    const JVector<JString> empty;
    EXPECT_THROW((void)empty[0], std::out_of_range);
}

TEST(Hashtable, ReplacesAValueUnderTheSameKey) {
    Hashtable table;
    table.put(1, JString(L"a"));
    table.put(1, JString(L"b"));
    EXPECT_EQ(table.getSize(), 1u);
    ASSERT_NE(table.getValue(1), nullptr);
    EXPECT_EQ(ValueObject<JString>(*table.getValue(1)).getDataCopy(), JString(L"b"));
    EXPECT_EQ(table.getValue(2), nullptr);
}

// ---- logging ----------------------------------------------------------------------------------

struct LevelCase {
    int outputLevel;
    int entryLevel;
    bool passes;
};

class LoggerLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(LoggerLevels, PassOnlyEntriesAtOrBelowTheOutputLevel) {
    RecordingSink sink;
    Logger logger(GetParam().outputLevel);
    logger.setListener(sink);
    logger.log(GetParam().entryLevel, L"src/NetworkLogic", L"connectReturn", 10, L"code: %d", 7);
    EXPECT_EQ(sink.entries.size(), GetParam().passes ? 1u : 0u);
}

// The cases pin the filter to 1 <= entryLevel <= outputLevel. With output level 2, entries of
// level 1 and 2 pass while 3 and 4 do not; level 0 is dropped although it is below 2, and output
// level 0 silences an entry of level 1.
INSTANTIATE_TEST_SUITE_P(Levels, LoggerLevels,
                         testing::Values(LevelCase{2, 1, true}, LevelCase{2, 2, true},
                                         LevelCase{2, 3, false}, LevelCase{2, 4, false},
                                         LevelCase{2, 0, false}, LevelCase{4, 4, true},
                                         LevelCase{0, 1, false}));

TEST(Logger, FormatsTheEntryWithWhereItCameFrom) {
    RecordingSink sink;
    Logger logger(DebugLevel::WARNINGS);
    logger.setListener(sink);
    logger.log(DebugLevel::ERRORS, L"src/NetworkLogic", L"connectionErrorReturn", 42,
               L"code: %d %ls", 1040, L"x");
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].second,
              "ERROR src/NetworkLogic:42 connectionErrorReturn() code: 1040 x");
}

TEST(Logger, LongEntriesAreNotCut) {
    RecordingSink sink;
    Logger logger(DebugLevel::ALL);
    logger.setListener(sink);
    const std::wstring longText(5000, L'x');
    logger.log(DebugLevel::INFO, L"f", L"g", 1, L"%ls", longText.c_str());
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_THAT(sink.entries[0].second, testing::EndsWith(std::string(5000, 'x')));
}

// ---- time -------------------------------------------------------------------------------------

TEST(Time, IsTheMillisecondClockTruncatedToThirtyTwoBits) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // The casts keep the low 32 bits, so the value wraps round every 2^32 ms, about 49.7 days.
    const auto expected = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    const auto got = static_cast<std::uint32_t>(getTimeUnix());
    // Unsigned subtraction stays right across a wrap: expected 4294967290 and got 5 give 11. It
    // also requires got to be read second, since a value 1 ms behind would give 4294967295 and
    // fail.
    EXPECT_LT(got - expected, 60'000u);  // the same clock, read a moment later
}

// ---- server address ---------------------------------------------------------------------------

struct UrlCase {
    const char* text;
    bool valid;
    const char* host;
    int port;
    const char* path;
};

class ServerUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(ServerUrls, Parse) {
    const auto parsed = trelline::photon::parseServerUrl(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    if (!parsed) return;
    EXPECT_EQ(parsed->host, GetParam().host);
    EXPECT_EQ(parsed->port, GetParam().port);
    EXPECT_EQ(parsed->path, GetParam().path);
}

// Defaults and limits: without a port the result is 80, without a path it is "/", and the brackets
// of an IPv6 host are removed. Refused are another scheme, a missing host, port 0, a port above
// 65535 such as 70000, and a port with trailing characters such as 9x. For refused texts the test
// returns before it compares host, port and path.
INSTANTIATE_TEST_SUITE_P(
    Texts, ServerUrls,
    testing::Values(UrlCase{"ws://127.0.0.1:9090", true, "127.0.0.1", 9090, "/"},
                    UrlCase{"ws://localhost/rooms", true, "localhost", 80, "/rooms"},
                    UrlCase{"ws://[::1]:9091/", true, "::1", 9091, "/"},
                    UrlCase{"http://a:1", false, "", 0, ""},
                    UrlCase{"ws://:9090", false, "", 0, ""}, UrlCase{"ws://a:0", false, "", 0, ""},
                    UrlCase{"ws://a:70000", false, "", 0, ""},
                    UrlCase{"ws://a:9x", false, "", 0, ""}, UrlCase{"ws://", false, "", 0, ""},
                    UrlCase{"trelline-room-server", false, "", 0, ""}));

// The setting and the environment variable both belong to the whole process. The test resets them
// before the first check, so that a value from outside does not hide the default, and again at the
// end, so that later tests do not inherit them.
TEST(ServerUrl, SettingWinsOverEnvironmentWhichWinsOverDefault) {
    unsetenv(trelline::photon::kServerUrlEnvironmentVariable);
    trelline::photon::setServerUrl("");
    EXPECT_EQ(trelline::photon::serverUrl(), "ws://127.0.0.1:9090");
    setenv(trelline::photon::kServerUrlEnvironmentVariable, "ws://127.0.0.1:1234", 1);
    EXPECT_EQ(trelline::photon::serverUrl(), "ws://127.0.0.1:1234");
    trelline::photon::setServerUrl("ws://example:5");
    EXPECT_EQ(trelline::photon::serverUrl(), "ws://example:5");
    trelline::photon::setServerUrl("");
    unsetenv(trelline::photon::kServerUrlEnvironmentVariable);
}

// ---- requests that cannot be sent -------------------------------------------------------------

TEST(ClientWithoutConnection, RefusesRoomRequestsAndSaysWhyDuringService) {
    TestClient c;
    EXPECT_FALSE(c.client.opCreateRoom(L"r"));
    EXPECT_FALSE(c.client.opJoinRandomRoom());
    EXPECT_FALSE(c.client.opLeaveRoom());
    EXPECT_FALSE(c.client.selectRegion(L"local"));
    EXPECT_FALSE(c.client.opRaiseEvent(false, 4, 1));
    EXPECT_TRUE(c.debugLines.empty());  // nothing is reported outside service()
    c.client.service();
    EXPECT_THAT(c.debugLines,
                testing::Contains(testing::HasSubstr("opCreateRoom(): not connected")));
    // A refused request brings no result callback, so the returned false is the caller's signal,
    // with the debug text giving the reason.
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

TEST(ClientWithoutConnection, RefusesAnAddressThatIsNotAWebSocketUrl) {
    TestClient c;
    EXPECT_FALSE(c.connectTo("http://127.0.0.1:9090"));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

TEST(ClientWithoutConnection, DisconnectStillReportsDisconnectReturn) {
    TestClient c;
    c.client.disconnect();
    // disconnect() does not call the listener itself; the report comes with the next service(),
    // even though there was no connection to close.
    EXPECT_TRUE(c.calls.empty());
    c.client.service();
    EXPECT_THAT(c.calls, testing::ElementsAre("disconnectReturn"));
}

TEST(ClientWithoutConnection, UnreachableServerEndsInAConnectError) {
    TestClient c;
    // Port 1 on loopback: nothing listens there for an unprivileged test.
    ASSERT_TRUE(c.connectTo("ws://127.0.0.1:1"));
    // connect() returned true because the attempt has merely started. The failure arrives through
    // service(), so the loop below waits for the first recorded call.
    EXPECT_EQ(c.client.getState(), LB::PeerStates::CONNECTING);
    ASSERT_TRUE(server_test::serviceUntil({&c}, [&] { return !c.calls.empty(); }));
    // One connectReturn is the whole outcome, with no disconnectReturn beside it. The address in
    // the text ends in "/", the default path, though the test gave none.
    EXPECT_THAT(c.calls, testing::ElementsAre(testing::StartsWith(
                             "connectReturn 1023 'cannot connect to ws://127.0.0.1:1/")));
    EXPECT_EQ(c.client.getState(), LB::PeerStates::DISCONNECTED);
}

TEST(ClientWithoutConnection, OptionsThisLayerDoesNotOfferAreRefused) {
    TestClient c;
    // Refusal happens before any connection check only for connect; here: unknown server type.
    EXPECT_FALSE(c.client.connect(LB::AuthenticationValues(), L"Android", L"ws://127.0.0.1:1", 7));
}

}  // namespace

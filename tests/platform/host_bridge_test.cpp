// The host bridge inside a process with no Java VM (the desktop program).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/jni_utils.h"
#include "engine/log.h"
#include "platform/HostBridge.h"

namespace {

// Calls the bridge's host-side entry points directly and reads the outcome back from its global
// flags. Those globals outlive a single test, so the tests that check them first set the values
// they depend on. Each MoveCase row feeds one run of the parameterised move test.
struct MoveCase {
    const char* name;
    std::vector<int> moves;  // handed to updateGame in order, before the game screen's frame
    int expectedData;
};

void PrintTo(const MoveCase& moveCase, std::ostream* out) {
    *out << moveCase.name;
}

class OpponentMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(OpponentMoves, TheLastMoveBeforeTheFrameWaitsWithTheFlagSet) {
    // Cleared first, because a flag left set by an earlier test would let the check below pass
    // without any move arriving.
    isUpdateRecieved = false;
    for (int move : GetParam().moves) {
        updateGame(move);
    }
    EXPECT_TRUE(isUpdateRecieved);
    // There is one slot and no queue: after 7 and then 2, only 2 is left. Cell 0 is a valid move,
    // so only the flag tells whether a move is waiting.
    EXPECT_EQ(recievedUpdateData, GetParam().expectedData);
}

INSTANTIATE_TEST_SUITE_P(
    HostBridge, OpponentMoves,
    testing::Values(MoveCase{"OneMove", {7}, 7}, MoveCase{"SecondMoveReplacesFirst", {7, 2}, 2},
                    MoveCase{"CornerCell", {0}, 0}, MoveCase{"LastCell", {8}, 8}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

TEST(HostBridge, HostPlayerIndexDecidesTheLocalSide) {
    for (int index : {2, 1}) {
        updateMultiplayerPLayerIndex(index);
        EXPECT_EQ(multiplayerPlayerIndex, index);
    }
}

TEST(HostBridge, RemoveSplashScreenWithoutAJavaVMIsSkippedAndSaidOnce) {
    ASSERT_EQ(engine::jni::getJavaVM(), nullptr);
    std::vector<std::string> lines;
    engine::LogSink previous = engine::setLogSink(
        [&](engine::LogLevel, const std::string& tag, const std::string& message) {
            lines.push_back(tag + ": " + message);
        });
    removeSplashScreen();
    removeSplashScreen();
    // The sink captures the local vector by reference, so the previous one must be back before
    // this test returns.
    engine::setLogSink(previous);
    EXPECT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.front());
}

TEST(HostBridge, DataLessHostNotificationsChangeNoFlag) {
    isMultiplayer = false;
    shouldReconnect = false;
    // Non-zero values are seeded here so that a notification resetting the index or the move would
    // show up below.
    updateMultiplayerPLayerIndex(1);
    updateGame(3);
    for (auto* notification : {startTheMultiplayermatch, disconnectRoom, acceptInvitation,
                               disconnectByPlayer, disconnectByMe, getGoogleSignInStatus}) {
        notification();
    }
    EXPECT_FALSE(isMultiplayer);
    EXPECT_FALSE(shouldReconnect);
    EXPECT_EQ(multiplayerPlayerIndex, 1);
    EXPECT_TRUE(isUpdateRecieved);
    EXPECT_EQ(recievedUpdateData, 3);
}

}  // namespace

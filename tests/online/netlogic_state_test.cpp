// The state numbers and their display texts, and a manager that has never been driven.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "NetworkLogic.h"
#include "NetworkManager.h"

namespace {

// One row drives one StateNames test: the number is kept as a plain int so that rows such as -1
// and 1000 can name states the enum does not have.
struct NameCase {
    int state;
    const char* text;
};

// googletest finds this by argument-dependent lookup, so it must stay in NameCase's namespace;
// without it a failing case is not printed as its state number.
void PrintTo(const NameCase& nameCase, std::ostream* out) {
    *out << nameCase.state;
}

class StateNames : public testing::TestWithParam<NameCase> {};

TEST_P(StateNames, EachStateHasItsDisplayText) {
    EXPECT_EQ(getStateName(static_cast<State>(GetParam().state)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkLogic, StateNames,
    testing::Values(NameCase{0, "Welcome!"}, NameCase{1, "connecting to server"},
                    NameCase{2, "connected successfully!"}, NameCase{3, "joining lobby"},
                    NameCase{4, "joined the lobby! waiting for other player"},
                    NameCase{5, "leaving the lobby"}, NameCase{6, "left the lobby!"},
                    NameCase{7, "oops! can't contact server"},
                    NameCase{8, "disconnected! trying to reconnect.."},
                    // Outside the table there is no text rather than whatever lies past it.
                    NameCase{9, ""}, NameCase{-1, ""}, NameCase{1000, ""}),
    [](const testing::TestParamInfo<NameCase>& param) {
        const int state = param.param.state;
        // A test name may not contain a minus sign, so -1 becomes "Minus1" while 8 becomes
        // "State8".
        return state < 0 ? "Minus" + std::to_string(-state) : "State" + std::to_string(state);
    });

TEST(NetworkLogic, StateNumbersAreTheOnesScreensCompare) {
    EXPECT_EQ(INITIALIZED, 0);
    EXPECT_EQ(CONNECTED, 2);
    EXPECT_EQ(JOINING, 3);
    EXPECT_EQ(JOINED, 4);
    EXPECT_EQ(LEFT, 6);
    EXPECT_EQ(DISCONNECTING, 7);
    EXPECT_EQ(DISCONNECTED, 8);
}

// The manager is shared by the whole process, so this holds only while no earlier test has driven
// it. The leaving test comes after it in definition order.
TEST(NetworkManager, ANeverDrivenManagerIsInitializedWithClearedFlags) {
    NetworkManager* manager = NetworkManager::getInstance();
    EXPECT_EQ(manager, NetworkManager::getInstance());
    EXPECT_EQ(manager->getState(), INITIALIZED);
    EXPECT_EQ(manager->getNetworkLogic(), manager->getNetworkLogic());
    EXPECT_FALSE(manager->roomCreated);
    EXPECT_FALSE(manager->matchReady);
    EXPECT_FALSE(manager->connected);
}

TEST(NetworkManager, LeavingClearsTheMatchHandOverEvenOutsideARoom) {
    NetworkManager* manager = NetworkManager::getInstance();
    // Set by hand, with no room joined, so the false below can only come from leaveRoom().
    manager->matchReady = true;
    manager->leaveRoom();
    EXPECT_FALSE(manager->matchReady);
}

}  // namespace

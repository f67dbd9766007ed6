// Building the online client seeds the computer opponent's generator from the millisecond clock.
// Its own program: the network logic is a process-wide object built once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "NetworkManager.h"

namespace {

long millisecondsNow() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TEST(NetworkLogic, BuildingTheClientSeedsTheOpponentsGeneratorWithTheClock) {
    const long before = millisecondsNow();
    NetworkManager::getInstance()->getNetworkLogic();
    const long after = millisecondsNow();
    const long firstDraw = lrand48();

    bool matched = false;
    for (long seed = before; seed <= after && !matched; ++seed) {
        srand48(seed);
        matched = lrand48() == firstDraw;
    }
    EXPECT_TRUE(matched) << "the first draw after construction comes from no clock seed in ["
                         << before << ", " << after << "]";
}

}  // namespace

// How the network logic answers the room client's reports, seen through a sink that records every
// progress line and log entry, in one process with a real trelline-server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

}  // namespace

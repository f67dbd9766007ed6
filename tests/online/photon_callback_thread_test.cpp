// Where the room client's Listener calls happen: only inside Client::service(), on the thread that
// calls it - not on the I/O library's name-resolution thread, not on the thread that built the
// client, and never between two service() calls however much the server sends meanwhile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "photon_test_client.h"
#include "server_process.h"

namespace {

using namespace server_test;

const std::string kAppIdText = kAppId.UTF8Representation();

// A Listener that notes, for every call, which thread made it and whether a service() call of
// its owner was running at that moment.
class ProbeListener : public LB::Listener {
  public:
    ProbeListener() : client(*this, kAppId, kAppVersion, LB::ConnectionProtocol::DEFAULT, true) {}

    LB::Client client;

    // The only way this test drives the client: one service() call, marked as such.
    void service() {
        inService_ = true;
        client.service();
        inService_ = false;
    }

    // Listener calls so far; readable from any thread.
    [[nodiscard]] int callCount() const { return calls_.load(); }
    // Calls made outside service() or on another thread than `servicing`, as "<call> <why>".
    [[nodiscard]] std::vector<std::string> misplacedCalls(std::thread::id servicing) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> misplaced;
        for (const auto& call : notes_) {
            if (!call.inService) misplaced.push_back(call.name + " outside service()");
            if (call.thread != servicing) misplaced.push_back(call.name + " on another thread");
        }
        return misplaced;
    }
    [[nodiscard]] std::vector<std::string> namesOfCalls() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& call : notes_) names.push_back(call.name);
        return names;
    }

    std::atomic<bool> connected{false};
    std::atomic<bool> inRoom{false};
    std::atomic<int> playersSeen{0};
    std::atomic<int> customs{0};
    std::atomic<bool> disconnected{false};

    // ---- Listener: each call is noted first ----
    void debugReturn(int, const EC::JString&) override { note("debugReturn"); }
    void connectionErrorReturn(int) override { note("connectionErrorReturn"); }
    void clientErrorReturn(int) override { note("clientErrorReturn"); }
    void warningReturn(int) override { note("warningReturn"); }
    void serverErrorReturn(int) override { note("serverErrorReturn"); }
    void joinRoomEventAction(int, const EC::JVector<int>& playerNrs, const LB::Player&) override {
        note("joinRoomEventAction");
        playersSeen = static_cast<int>(playerNrs.getSize());
    }
    void leaveRoomEventAction(int, bool) override { note("leaveRoomEventAction"); }
    void customEventAction(int, EC::nByte, const EC::Object&) override {
        note("customEventAction");
        ++customs;
    }
    void connectReturn(int errorCode, const EC::JString&, const EC::JString&,
                       const EC::JString&) override {
        note("connectReturn");
        connected = errorCode == 0;
    }
    void disconnectReturn() override {
        note("disconnectReturn");
        disconnected = true;
    }
    void createRoomReturn(int, const EC::Hashtable&, const EC::Hashtable&, int errorCode,
                          const EC::JString&) override {
        note("createRoomReturn");
        inRoom = errorCode == 0;
    }
    void joinRandomRoomReturn(int, const EC::Hashtable&, const EC::Hashtable&, int,
                              const EC::JString&) override {
        note("joinRandomRoomReturn");
    }
    void leaveRoomReturn(int, const EC::JString&) override { note("leaveRoomReturn"); }
    void onLobbyStatsUpdate(const EC::JVector<LB::LobbyStatsResponse>&) override {
        note("onLobbyStatsUpdate");
    }
    void onAvailableRegions(const EC::JVector<EC::JString>& regions,
                            const EC::JVector<EC::JString>&) override {
        note("onAvailableRegions");
        client.selectRegion(regions[0]);
    }

  private:
    struct Note {
        std::string name;
        std::thread::id thread;
        bool inService;
    };
    void note(const char* name) {
        {
            std::lock_guard lock(mutex_);
            notes_.push_back({name, std::this_thread::get_id(), inService_.load()});
        }
        ++calls_;
    }

    std::atomic<bool> inService_{false};
    std::atomic<int> calls_{0};
    mutable std::mutex mutex_;
    std::vector<Note> notes_;
};

// Services `probe` on the calling thread until `done` holds; the bound only ends a broken case.
bool serviceProbeUntil(ProbeListener& probe, const std::function<bool()>& done) {
    for (int round = 0; round < 10000 && !done(); ++round) {
        probe.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(Callbacks, ComeOnlyInsideServiceOnTheThreadThatCallsIt) {
    ServerProcess server({"--app-id", kAppIdText});
    constexpr int kEvents = 50;

    ProbeListener probe;  // built here, serviced only by its own thread below
    TestClient sender;

    std::promise<void> probeInRoom;
    std::promise<void> probePaused;
    std::promise<int> callsBeforeGap;
    std::promise<void> gapOver;
    std::promise<std::thread::id> servicingThread;

    std::thread servicing([&] {
        servicingThread.set_value(std::this_thread::get_id());
        // "localhost" goes through name resolution, which runs on the I/O library's own thread.
        const bool requested = probe.client.connect(
            LB::AuthenticationValues(), L"Probe",
            EC::JString(std::string_view("ws://localhost:" + std::to_string(server.port()))));
        if (requested && serviceProbeUntil(probe, [&] { return probe.connected.load(); }) &&
            probe.client.opCreateRoom(L"probe", LB::RoomOptions().setMaxPlayers(2))) {
            serviceProbeUntil(probe, [&] { return probe.inRoom.load(); });
        }
        probeInRoom.set_value();
        serviceProbeUntil(probe, [&] { return probe.playersSeen.load() == 2; });

        // The gap: no service() while the other player sends and the server relays.
        callsBeforeGap.set_value(probe.callCount());
        probePaused.set_value();
        gapOver.get_future().wait();

        serviceProbeUntil(probe, [&] { return probe.customs.load() == kEvents; });
        probe.client.disconnect();
        serviceProbeUntil(probe, [&] { return probe.disconnected.load(); });
    });
    const std::thread::id servicingId = servicingThread.get_future().get();

    probeInRoom.get_future().wait();
    // No early return from here on: the servicing thread waits for the end of the gap.
    bool joined = sender.connectTo(server.url()) &&
                  serviceUntil({&sender}, [&] { return sender.sawPrefix("connectReturn 0"); }) &&
                  sender.client.opJoinRandomRoom(EC::Hashtable(), 2) &&
                  serviceUntil({&sender}, [&] { return sender.sawPrefix("joinRoomEventAction"); });
    probePaused.get_future().wait();
    const int before = callsBeforeGap.get_future().get();

    // The events also come back to the sender (receiver group ALL): once it has them all, the
    // server has relayed them to the paused probe as well.
    const auto toAll = LB::RaiseEventOptions().setReceiverGroup(LB::ReceiverGroup::ALL);
    for (int i = 0; joined && i < kEvents; ++i) {
        joined = sender.client.opRaiseEvent(true, i, 1, toAll);
    }
    EXPECT_TRUE(joined) << testing::PrintToString(sender.calls);
    EXPECT_TRUE(
        serviceUntil({&sender}, [&] { return sender.events.size() == std::size_t{kEvents}; }));
    serviceFor({&sender}, std::chrono::milliseconds(50));  // more time for anything to go wrong
    const int duringGap = probe.callCount();
    gapOver.set_value();
    servicing.join();

    EXPECT_EQ(duringGap, before) << "Listener calls arrived between two service() calls";
    EXPECT_EQ(probe.customs.load(), kEvents);
    EXPECT_THAT(probe.misplacedCalls(servicingId), testing::IsEmpty());
    EXPECT_THAT(probe.namesOfCalls(),
                testing::IsSupersetOf({"onAvailableRegions", "connectReturn", "createRoomReturn",
                                       "joinRoomEventAction", "customEventAction",
                                       "onLobbyStatsUpdate", "disconnectReturn"}));
}

}  // namespace

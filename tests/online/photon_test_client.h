/*
 * Gives tests a room client whose callbacks can be checked as plain strings. TestClient hands
 * itself to its client as the listener; apart from debug texts and lobby statistics, which go to
 * lists of their own, each callback becomes one line in calls and is then passed to onCall.
 * Callbacks arrive while service() runs, so a test issues a request and then pumps with
 * serviceUntil until the expected line is there, or with serviceFor to see that nothing more
 * comes.
 */
#pragma once
// A room client for tests: a Listener that writes every call down, in order, as readable text,
// and keeps the typed event contents for checks of their types.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "LoadBalancing-cpp/inc/Client.h"

namespace server_test {

namespace LB = ExitGames::LoadBalancing;
namespace EC = ExitGames::Common;

// The abuse tests start their server with this id too, taking it from here, so that client and
// server agree.
inline const EC::JString kAppId = L"6b2e9f41-0c7a-4d38-a5e1-92f7c3d0b86e";
inline const EC::JString kAppVersion = L"2.0";

struct ReceivedEvent {
    int sender = 0;
    EC::nByte code = 0;
    EC::Object content;
};

class TestClient : public LB::Listener {
  public:
    // With autoSelectRegion, the first offered region is chosen as soon as the list arrives.
    explicit TestClient(const EC::JString& appId = kAppId,
                        const EC::JString& appVersion = kAppVersion, bool autoSelectRegion = true)
        : client(*this, appId, appVersion, LB::ConnectionProtocol::DEFAULT, true),
          autoSelect_(autoSelectRegion) {}

    LB::Client client;
    std::vector<std::string> calls;       // every Listener call but debugReturn and lobby stats
    std::vector<std::string> debugLines;  // debugReturn texts
    std::vector<ReceivedEvent> events;    // customEventAction contents
    std::vector<LB::LobbyStatsResponse> lobbyStats;

    // True means that the attempt has started; whether it succeeded comes later as a connectReturn
    // line.
    bool connectTo(const std::string& url, const EC::JString& userName = L"Android",
                   const EC::JString& userId = L"") {
        return client.connect(LB::AuthenticationValues().setUserID(userId), userName,
                              EC::JString(std::string_view(url)));
    }

    [[nodiscard]] bool saw(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    // rfind with position 0 can match just at the start. A prefix ending in a number also matches
    // longer numbers: "joinRoomEventAction 1" fits a line for number 12 as well.
    [[nodiscard]] bool sawPrefix(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // ---- Listener ----
    void debugReturn(int level, const EC::JString& text) override {
        debugLines.push_back(std::to_string(level) + " " + text.UTF8Representation());
    }
    void connectionErrorReturn(int code) override {
        record("connectionErrorReturn " + std::to_string(code));
    }
    void clientErrorReturn(int code) override {
        record("clientErrorReturn " + std::to_string(code));
    }
    void warningReturn(int code) override { record("warningReturn " + std::to_string(code)); }
    void serverErrorReturn(int code) override {
        record("serverErrorReturn " + std::to_string(code));
    }
    void joinRoomEventAction(int nr, const EC::JVector<int>& nrs,
                             const LB::Player& player) override {
        record("joinRoomEventAction " + std::to_string(nr) + " " +
               nrs.toString().UTF8Representation() + " " + player.getName().UTF8Representation());
    }
    void leaveRoomEventAction(int nr, bool inactive) override {
        record("leaveRoomEventAction " + std::to_string(nr) + (inactive ? " inactive" : " gone"));
    }
    void customEventAction(int nr, EC::nByte code, const EC::Object& content) override {
        // Stored before record(), so an onCall hook can already read events.back(). The typed text
        // keeps integer widths apart: a long -1 with code 1 from sender 2 becomes
        // "customEventAction 2 1 -1 (long)".
        events.push_back({nr, code, content});
        record("customEventAction " + std::to_string(nr) + " " + std::to_string(code) + " " +
               content.toString(true).UTF8Representation());
    }
    void connectReturn(int code, const EC::JString& text, const EC::JString& region,
                       const EC::JString& cluster) override {
        // The text is left out when the code is 0, so a successful line is "connectReturn 0"
        // followed by region and cluster; tests that do not care about those two look for the
        // prefix.
        record("connectReturn " + std::to_string(code) +
               (code == 0 ? "" : " '" + text.UTF8Representation() + "'") + " " +
               region.UTF8Representation() + " " + cluster.UTF8Representation());
    }
    void disconnectReturn() override { record("disconnectReturn"); }
    void createRoomReturn(int nr, const EC::Hashtable&, const EC::Hashtable&, int code,
                          const EC::JString&) override {
        record("createRoomReturn " + std::to_string(nr) + " " + std::to_string(code));
    }
    void joinRandomRoomReturn(int nr, const EC::Hashtable&, const EC::Hashtable&, int code,
                              const EC::JString&) override {
        record("joinRandomRoomReturn " + std::to_string(nr) + " " + std::to_string(code));
    }
    void leaveRoomReturn(int code, const EC::JString&) override {
        record("leaveRoomReturn " + std::to_string(code));
    }
    void onLobbyStatsUpdate(const EC::JVector<LB::LobbyStatsResponse>& stats) override {
        for (const auto& s : stats) lobbyStats.push_back(s);
    }
    void onAvailableRegions(const EC::JVector<EC::JString>& regions,
                            const EC::JVector<EC::JString>&) override {
        record("onAvailableRegions " + regions.toString().UTF8Representation());
        // Indexing an empty JVector throws std::out_of_range, so automatic selection needs at
        // least one offered region.
        if (autoSelect_) client.selectRegion(regions[0]);
    }

    std::function<void(const std::string&)> onCall;  // runs after each recorded call

  private:
    void record(std::string call) {
        calls.push_back(std::move(call));
        // Calling an empty std::function would throw, hence the check. The hook gets a reference
        // into calls, valid only until calls grows; the parameter itself has been moved from.
        if (onCall) onCall(calls.back());
    }
    bool autoSelect_;
};

// Services the clients (about 1 ms apart) until done() holds or ten seconds pass; the limit only
// keeps a broken build from hanging, it is not a measurement.
inline bool serviceUntil(std::initializer_list<TestClient*> clients,
                         const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Every client is serviced before done() is asked, so the condition sees the results of
        // the whole round.
        for (auto* c : clients) c->client.service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last look after the time limit, which also gives the answer when the limit is zero and the
    // loop body does not run.
    return done();
}

// Services the clients for a while (to let anything unexpected arrive).
inline void serviceFor(std::initializer_list<TestClient*> clients,
                       std::chrono::milliseconds duration) {
    serviceUntil(
        clients, [] { return false; }, duration);
}

}  // namespace server_test

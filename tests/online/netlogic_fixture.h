#pragma once
// A room server on loopback and scripted client processes, for the online logic's tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "netlogic_process.h"

namespace netlogic_test {

// One scripted client (netlogic_driver) talking to the test's server.
class Driver {
  public:
    Driver(const std::string& role, const std::string& serverUrl)
        : process_({NETLOGIC_DRIVER, role}, {"TRELLINE_SERVER_URL=" + serverUrl}) {}

    // Runs one command; its answer lines, the final "done"/"timeout"/"error" included.
    std::vector<std::string> run(const std::string& command) { return process_.command(command); }

    // Ends the driver by its own "quit", so that it exits normally (and a sanitizer build checks
    // it for leaks); the exit status.
    int quit() {
        process_.writeLine("quit");
        process_.closeInput();
        return process_.wait();
    }

    ChildProcess& process() { return process_; }

  private:
    ChildProcess process_;
};

// The numbers of the "state <n> ..." lines, in order.
inline std::vector<int> statesIn(const std::vector<std::string>& lines) {
    std::vector<int> states;
    for (const auto& line : lines) {
        if (line.rfind("state ", 0) == 0) states.push_back(std::stoi(line.substr(6)));
    }
    return states;
}

inline long countOf(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// A port on loopback where connections are refused for as long as this object lives: the port is
// bound but never listened on, so no server started meanwhile (on port 0) can be given it.
class RefusingPort {
  public:
    RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot hold a port on loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Starts trelline-server on a free loopback port for each test and ends it afterwards.
class OnlineTest : public testing::Test {
  protected:
    void SetUp() override { startServer(); }

    void TearDown() override {
        for (auto& driver : drivers_) {
            EXPECT_EQ(driver->quit(), 0) << "a driver did not end cleanly:\n"
                                         << joined(driver->process().stderrLog());
        }
        drivers_.clear();
        stopServer();
    }

    // The server, with the game's application id and its detailed log; the port it reports.
    void startServer(const std::vector<std::string>& extraArguments = {}) {
        std::vector<std::string> argv = {
            TRELLINE_SERVER,        "--address", "127.0.0.1", "--port", "0", "--app-id",
            TRELLINE_PHOTON_APP_ID, "--verbose"};
        argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
        server_ = std::make_unique<ChildProcess>(argv);
        // The server names its port on standard output once it listens.
        const std::regex listening(R"(listening on [^ ]*:([0-9]+))");
        std::smatch match;
        const auto line = server_->readUntil(
            [&](const std::string& text) { return std::regex_search(text, match, listening); });
        ASSERT_TRUE(line) << "the server did not start:\n" << joined(server_->stderrLog());
        std::regex_search(*line, match, listening);
        serverUrl_ = "ws://127.0.0.1:" + match[1].str();
    }

    void stopServer() { server_.reset(); }
    void killServer() { server_->kill(SIGKILL); }

    Driver& driver(const std::string& role = "game") {
        drivers_.push_back(std::make_unique<Driver>(role, serverUrl_));
        return *drivers_.back();
    }

    // A driver aimed at a port where nothing listens.
    Driver& driverWithoutServer() {
        refusingPorts_.push_back(std::make_unique<RefusingPort>());
        drivers_.push_back(std::make_unique<Driver>(
            "game", "ws://127.0.0.1:" + std::to_string(refusingPorts_.back()->port())));
        return *drivers_.back();
    }

    // A game client that has connected (its first pass connects, as in the game) and whose
    // player count shows `playersInRooms`.
    Driver& connectedGame(int playersInRooms = 0) {
        Driver& game = driver("game");
        const auto lines = game.run("wait event EVENT_ON_CONNECTED");
        EXPECT_THAT(lines, testing::Contains("state 2 connected successfully!")) << joined(lines);
        const auto counted = game.run("wait players " + std::to_string(playersInRooms));
        EXPECT_THAT(counted, testing::Not(testing::Contains(testing::StartsWith("timeout"))));
        return game;
    }

    // A bare client inside a two-player room of its own ("closed": one nobody can join).
    Driver& spyInRoom(const std::string& kind = "") {
        Driver& spy = driver("spy");
        spy.run("connect");
        spy.run("wait connected");
        spy.run("create " + kind);
        const auto lines = spy.run("wait room");
        EXPECT_THAT(lines, testing::Contains("result create 0")) << joined(lines);
        return spy;
    }

    // Runs passes of `game` until its standard error shows a line containing `part`; the line.
    static std::optional<std::string> passUntilLogged(Driver& game, const std::string& part) {
        auto logged = [&]() -> std::optional<std::string> {
            for (const auto& line : game.process().stderrLog()) {
                if (line.find(part) != std::string::npos) return line;
            }
            return std::nullopt;
        };
        for (int round = 0; round < 200; ++round) {
            game.run("pass 5");
            while (game.process().readErrorLine(std::chrono::milliseconds(0))) {
            }
            if (auto line = logged()) return line;
        }
        return std::nullopt;
    }

    ChildProcess& server() { return *server_; }
    const std::string& serverUrl() const { return serverUrl_; }

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string serverUrl_;
    std::vector<std::unique_ptr<Driver>> drivers_;
    std::vector<std::unique_ptr<RefusingPort>> refusingPorts_;
};

}  // namespace netlogic_test

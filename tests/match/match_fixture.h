#pragma once
// Whole games as child processes (match_game_driver) around a trelline-server process of the
// test's own on loopback, with the helpers the match tests share: commands answered line by line,
// the driver's report read as fields, the boards each game showed in order, and two games brought
// into one match from their main menus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "netlogic_process.h"

namespace match_test {

using netlogic_test::ChildProcess;
using netlogic_test::joined;

// Longer than any wait of the driver (which gives up by itself after 20 s of frames).
constexpr std::chrono::milliseconds kAnswerLimit{60000};

// The fields of a "report key=value ..." line; a value in double quotes may hold spaces.
inline std::map<std::string, std::string> fieldsOf(const std::string& report) {
    std::map<std::string, std::string> fields;
    const std::regex field(R"re(([a-z]+)=("[^"]*"|[^ ]*))re");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), field);
         it != std::sregex_iterator(); ++it) {
        std::string value = (*it)[2].str();
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        fields[(*it)[1].str()] = value;
    }
    return fields;
}

// A board as nine cells of "X", "O", "." from the moves in order, X first.
inline std::string boardAfter(const std::vector<int>& moves, char first = 'X') {
    std::string cells(9, '.');
    char piece = first;
    for (int cell : moves) {
        cells[static_cast<std::size_t>(cell)] = piece;
        piece = piece == 'X' ? 'O' : 'X';
    }
    return cells;
}

// True when every board follows the one before by one piece on a free cell or is a new empty one.
inline bool isLegalHistory(const std::vector<std::string>& boards, std::string* why) {
    for (std::size_t i = 1; i < boards.size(); ++i) {
        const std::string& before = boards[i - 1];
        const std::string& after = boards[i];
        if (after == std::string(9, '.')) continue;
        int added = 0;
        bool changed = false;
        for (std::size_t cell = 0; cell < 9; ++cell) {
            if (before[cell] == after[cell]) continue;
            if (before[cell] == '.') {
                ++added;
            } else {
                changed = true;
            }
        }
        if (changed || added != 1) {
            *why = "board " + std::to_string(i) + ": " + before + " -> " + after;
            return false;
        }
    }
    return true;
}

// The boards with pieces on them: what two sides must agree on move by move (a reset and the first
// move after it may fall into one frame).
inline std::vector<std::string> positionsIn(const std::vector<std::string>& boards) {
    std::vector<std::string> positions;
    for (const auto& board : boards)
        if (board != std::string(9, '.')) positions.push_back(board);
    return positions;
}

inline long countOf(const std::string& text, char piece) {
    return std::count(text.begin(), text.end(), piece);
}

// One whole game in its own process.
class Game {
  public:
    Game(const std::string& name, const std::string& serverUrl)
        : name_(name), process_({MATCH_GAME_DRIVER, "--server", serverUrl}) {}

    [[nodiscard]] const std::string& name() const { return name_; }

    // Runs one command; its answer lines (the facts that came meanwhile included), the last being
    // its "done", "timeout" or "error" answer, or "(no answer)".
    std::vector<std::string> run(const std::string& command) {
        process_.writeLine(command);
        const std::size_t first = process_.stdoutLog().size();
        const auto end = process_.readUntil(
            [](const std::string& text) {
                return text.rfind("done ", 0) == 0 || text.rfind("timeout ", 0) == 0 ||
                       text.rfind("error ", 0) == 0;
            },
            kAnswerLimit);
        const auto& log = process_.stdoutLog();
        std::vector<std::string> lines(log.begin() + static_cast<long>(first), log.end());
        if (!end) lines.emplace_back("(no answer)");
        return lines;
    }

    // Runs a command that must succeed; on failure the test is told what the game showed.
    testing::AssertionResult must(const std::string& command) {
        const auto lines = run(command);
        if (!lines.empty() && lines.back().rfind("done ", 0) == 0) {
            return testing::AssertionSuccess();
        }
        while (process_.readErrorLine(std::chrono::milliseconds(50))) {
        }
        return testing::AssertionFailure()
               << name_ << ": '" << command << "' answered " << lines.back() << "\n  "
               << (lines.back() == "(no answer)" ? std::string("(no report)") : reportLine())
               << "\n  last lines of its log:\n"
               << tail(process_.stderrLog());
    }

    [[nodiscard]] std::string reportLine() {
        for (const auto& line : run("report"))
            if (line.rfind("report ", 0) == 0) return line;
        return "(no report)";
    }
    std::map<std::string, std::string> report() { return fieldsOf(reportLine()); }

    // The boards the game showed, in order, each once (a change of the player to move alone does
    // not count).
    [[nodiscard]] std::vector<std::string> boards() const {
        std::vector<std::string> cells;
        for (const auto& line : process_.stdoutLog()) {
            if (line.rfind("board ", 0) != 0 || line.size() < 15) continue;
            const std::string board = line.substr(6, 9);
            if (cells.empty() || cells.back() != board) cells.push_back(board);
        }
        return cells;
    }

    // The network states the game passed through, in order.
    [[nodiscard]] std::vector<int> states() const {
        std::vector<int> numbers;
        for (const auto& line : process_.stdoutLog())
            if (line.rfind("state ", 0) == 0) numbers.push_back(std::stoi(line.substr(6)));
        return numbers;
    }

    // Waits until `count` lines of the game's log contain `part`; false when they do not come, or
    // at once when a line containing `unless` comes first (when given).
    bool waitForLog(const std::string& part, int count = 1, const std::string& unless = "") {
        const auto seen = [this](const std::string& text) {
            int found = 0;
            for (const auto& line : process_.stderrLog())
                if (line.find(text) != std::string::npos) ++found;
            return found;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen(part) < count) {
            if (!unless.empty() && seen(unless) > 0) return false;
            if (std::chrono::steady_clock::now() > end) return false;
            process_.readErrorLine(std::chrono::milliseconds(100));
        }
        return true;
    }
    [[nodiscard]] std::string log() const { return joined(process_.stderrLog()); }

    // Ends the game by its own "quit"; the exit status.
    int quit() {
        process_.writeLine("quit");
        process_.closeInput();
        return process_.wait();
    }
    void kill() {
        process_.kill(SIGKILL);
        process_.wait();
        killed_ = true;
    }
    [[nodiscard]] bool killed() const { return killed_; }

  private:
    static std::string tail(const std::vector<std::string>& lines) {
        const std::size_t from = lines.size() > 15 ? lines.size() - 15 : 0;
        return joined(
            std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end()));
    }

    std::string name_;
    ChildProcess process_;
    bool killed_ = false;
};

// A trelline-server of the test's own, and the games around it.
class MatchTest : public testing::Test {
  protected:
    void SetUp() override { startServer(0); }

    void TearDown() override {
        for (auto& game : games_) {
            if (game->killed()) continue;
            EXPECT_EQ(game->quit(), 0) << game->name() << " did not end cleanly:\n" << game->log();
        }
        games_.clear();
        server_.reset();
    }

    // The server on `port` (0: one the system picks), with the game's application id.
    void startServer(std::uint16_t port) {
        const std::vector<std::string> argv = {TRELLINE_SERVER,
                                               "--address",
                                               "127.0.0.1",
                                               "--port",
                                               std::to_string(port),
                                               "--app-id",
                                               TRELLINE_PHOTON_APP_ID,
                                               "--verbose"};
        // A port given back a moment ago may still be held for a short while.
        for (int attempt = 0; attempt < 20; ++attempt) {
            server_ = std::make_unique<ChildProcess>(argv);
            const std::regex listening(R"(listening on [^ ]*:([0-9]+))");
            std::smatch match;
            const auto line = server_->readUntil(
                [&](const std::string& text) { return std::regex_search(text, match, listening); });
            if (line) {
                std::regex_search(*line, match, listening);
                port_ = static_cast<std::uint16_t>(std::stoi(match[1].str()));
                return;
            }
            server_.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        FAIL() << "the server did not start on port " << port;
    }
    void killServer() {
        server_->kill(SIGKILL);
        server_->wait();
    }
    // The server again on the port it had.
    void restartServer() { startServer(port_); }

    [[nodiscard]] std::string serverUrl() const {
        return "ws://127.0.0.1:" + std::to_string(port_);
    }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    ChildProcess& server() { return *server_; }
    // What the server has logged so far.
    std::string serverLog() {
        while (server_->readErrorLine(std::chrono::milliseconds(50))) {
        }
        return joined(server_->stderrLog());
    }

    // A game started on its main menu, connected and with its online button enabled.
    Game& startGame(const std::string& name) {
        games_.push_back(std::make_unique<Game>(name, serverUrl()));
        Game& game = *games_.back();
        EXPECT_TRUE(game.must("wait screen menu"));
        EXPECT_TRUE(game.must("wait state 2"));
        EXPECT_TRUE(game.must("wait online 1"));
        return game;
    }

    // Both games' online buttons, one after the other: the first finds nobody waiting and makes a
    // room, the second sees one player waiting and joins it at random. `playersInRooms` counts
    // the players already in rooms of other matches.
    void formMatch(Game& creator, Game& joiner, int playersInRooms = 0) {
        ASSERT_TRUE(creator.must("wait players " + std::to_string(playersInRooms)));
        ASSERT_TRUE(creator.must("tap Online Mode"));
        ASSERT_TRUE(creator.must("wait screen search"));
        ASSERT_TRUE(creator.must("wait state 4"));
        ASSERT_TRUE(joiner.must("wait players " + std::to_string(playersInRooms + 1)));
        ASSERT_TRUE(joiner.must("tap Online Mode"));
        for (Game* game : {&creator, &joiner}) {
            ASSERT_TRUE(game->must("wait screen game"));
            ASSERT_TRUE(game->must("wait multiplayer 1"));
            ASSERT_TRUE(game->must("wait mode 2"));
        }
    }

    // `mover` taps `cell` once the board takes it; both games then show `board`.
    void play(Game& mover, Game& other, int cell, const std::string& board) {
        ASSERT_TRUE(mover.must("wait ready"));
        ASSERT_TRUE(mover.must("tap cell " + std::to_string(cell)));
        ASSERT_TRUE(mover.must("wait board " + board));
        ASSERT_TRUE(other.must("wait board " + board));
    }

  private:
    std::unique_ptr<ChildProcess> server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<Game>> games_;
};

}  // namespace match_test

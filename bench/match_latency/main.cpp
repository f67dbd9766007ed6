// trelline-match-latency: how long a move takes from a touch on one game to its piece drawn on the
// other, over loopback, beside the least a WebSocket round trip costs in the same run.
//
// Two whole games (match_game_driver processes, each at the game's own 60 Hz) meet through a
// trelline-server child process and play draws one after the other, both sides moving in turn.
// A move is timed from the moment the touch is handed to the mover (the line written to its
// input) to the end of the frame in which the other game drew the piece; both ends read the same
// monotonic clock; the touch is handed over at a random moment between two frames. The figure thus
// holds what a player sees: waiting for the mover's next frame, the relay, and waiting for the
// other side's next frame.
//
// Usage: trelline-match-latency [moves]   (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "EchoFloor.h"
#include "Latencies.h"
#include "netlogic_process.h"

namespace {

using netlogic_test::ChildProcess;

constexpr std::chrono::milliseconds kAnswerLimit{60000};
// Played in this order from an empty board, either side opening, the cells make a draw.
constexpr int kDrawOrder[9] = {0, 1, 2, 4, 3, 5, 7, 6, 8};

long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Game {
  public:
    Game(const char* name, const std::string& serverUrl)
        : name_(name), process_({MATCH_GAME_DRIVER, "--server", serverUrl}) {}

    // The command's answer lines; false (with a message) unless it ended in "done".
    bool run(const std::string& command, std::vector<std::string>* lines = nullptr) {
        process_.writeLine(command);
        const std::size_t first = process_.stdoutLog().size();
        const auto end = process_.readUntil(
            [](const std::string& text) {
                return text.rfind("done ", 0) == 0 || text.rfind("timeout ", 0) == 0 ||
                       text.rfind("error ", 0) == 0;
            },
            kAnswerLimit);
        if (lines != nullptr) {
            lines->assign(process_.stdoutLog().begin() + static_cast<long>(first),
                          process_.stdoutLog().end());
        }
        if (end && end->rfind("done ", 0) == 0) return true;
        std::fprintf(stderr, "%s: '%s' answered '%s'\n", name_, command.c_str(),
                     end ? end->c_str() : "nothing");
        return false;
    }

    std::map<std::string, std::string> report() {
        std::vector<std::string> lines;
        std::map<std::string, std::string> fields;
        if (!run("report", &lines)) return fields;
        const std::regex field(R"re(([a-z]+)=("[^"]*"|[^ ]*))re");
        for (const auto& line : lines) {
            if (line.rfind("report ", 0) != 0) continue;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), field);
                 it != std::sregex_iterator(); ++it) {
                fields[(*it)[1].str()] = (*it)[2].str();
            }
        }
        return fields;
    }

    // The clock of the first "board <cells> ..." fact among `lines`.
    static std::optional<long long> drawnAt(const std::vector<std::string>& lines,
                                            const std::string& cells) {
        const std::string prefix = "board " + cells + " ";
        for (const auto& line : lines) {
            if (line.rfind(prefix, 0) != 0) continue;
            const auto space = line.rfind(' ');
            return std::atoll(line.c_str() + space + 1);
        }
        return std::nullopt;
    }

    void quit() {
        process_.writeLine("quit");
        process_.closeInput();
        process_.wait();
    }

  private:
    const char* name_;
    ChildProcess process_;
};

std::optional<std::string> startServer(std::unique_ptr<ChildProcess>& server) {
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{TRELLINE_SERVER, "--address", "127.0.0.1", "--port", "0",
                                 "--app-id", TRELLINE_PHOTON_APP_ID});
    const std::regex listening(R"(listening on [^ ]*:([0-9]+))");
    std::smatch match;
    const auto line = server->readUntil(
        [&](const std::string& text) { return std::regex_search(text, match, listening); });
    if (!line) return std::nullopt;
    std::regex_search(*line, match, listening);
    return "ws://127.0.0.1:" + match[1].str();
}

bool formMatch(Game& creator, Game& joiner) {
    for (Game* game : {&creator, &joiner}) {
        if (!game->run("wait screen menu") || !game->run("wait state 2") ||
            !game->run("wait online 1")) {
            return false;
        }
    }
    if (!creator.run("wait players 0") || !creator.run("tap Online Mode") ||
        !creator.run("wait state 4") || !joiner.run("wait players 1") ||
        !joiner.run("tap Online Mode")) {
        return false;
    }
    return creator.run("wait multiplayer 1") && joiner.run("wait multiplayer 1") &&
           creator.run("wait mode 2") && joiner.run("wait mode 2");
}

struct Figures {
    load::Latencies all;
    load::Latencies fromCreator;
    load::Latencies fromJoiner;
};

// One move by whoever is to move: the first free cell of the draw order. Adds the latency.
bool timeOneMove(Game& creator, Game& joiner, Figures& figures) {
    const auto now = creator.report();
    const std::string board = now.count("board") ? now.at("board") : "";
    if (board.size() != 9) return false;
    Game& mover = now.at("player") == "1" ? creator : joiner;
    Game& other = &mover == &creator ? joiner : creator;
    const char piece = now.at("player") == "1" ? 'X' : 'O';
    int cell = -1;
    for (int candidate : kDrawOrder) {
        if (board[static_cast<std::size_t>(candidate)] == '.') {
            cell = candidate;
            break;
        }
    }
    if (cell < 0) return false;
    std::string next = board;
    next[static_cast<std::size_t>(cell)] = piece;

    if (!mover.run("wait ready")) return false;
    // A player's touch falls anywhere between two frames, not just after one as the answer to
    // "wait ready" does.
    static std::mt19937 random(9);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1000000 / 60)(random)));
    const long long touched = monotonicNanoseconds();
    if (!mover.run("tap cell " + std::to_string(cell))) return false;
    std::vector<std::string> lines;
    if (!other.run("wait board " + next, &lines)) return false;
    const auto drawn = Game::drawnAt(lines, next);
    if (!drawn) return false;
    const double micros = static_cast<double>(*drawn - touched) / 1000.0;
    figures.all.add(micros);
    (&mover == &creator ? figures.fromCreator : figures.fromJoiner).add(micros);
    // The mover's own board has it too before the next move is chosen.
    return mover.run("wait board " + next);
}

// After a draw: both overlays shown, then dismissed with a touch, the next board empty.
bool nextGame(Game& creator, Game& joiner) {
    for (Game* game : {&creator, &joiner}) {
        if (!game->run("wait overlay 1") || !game->run("tap cell 4") ||
            !game->run("wait overlay 0") || !game->run("wait board .........")) {
            return false;
        }
    }
    return true;
}

void printRow(const char* what, load::Latencies& latencies) {
    std::printf("  %-34s %6zu   p50 %9.3f ms   p99 %9.3f ms\n", what, latencies.count(),
                latencies.percentile(0.50) / 1000.0, latencies.percentile(0.99) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::atoi(argv[1]) : 200;
    if (moves < 1) {
        std::fprintf(stderr, "usage: trelline-match-latency [moves]   (moves >= 1)\n");
        return 2;
    }

    load::Latencies echo;
    load::measureEchoFloor(static_cast<std::size_t>(moves) * 10, echo);

    std::unique_ptr<ChildProcess> server;
    const auto url = startServer(server);
    if (!url) {
        std::fprintf(stderr, "trelline-server did not start\n");
        return 1;
    }
    Game creator("creator", *url);
    Game joiner("joiner", *url);
    if (!formMatch(creator, joiner)) {
        std::fprintf(stderr, "the two games did not meet\n");
        return 1;
    }

    Figures figures;
    int onBoard = 0;
    while (static_cast<int>(figures.all.count()) < moves) {
        if (!timeOneMove(creator, joiner, figures)) {
            std::fprintf(stderr, "a move went wrong after %zu timed moves\n", figures.all.count());
            return 1;
        }
        if (++onBoard == 9) {
            onBoard = 0;
            if (!nextGame(creator, joiner)) return 1;
        }
    }
    creator.quit();
    joiner.quit();

    std::printf("match latency over loopback (two games at 60 frames a second, one server)\n");
    printRow("WebSocket echo round trip (floor)", echo);
    printRow("touch to piece drawn on the other", figures.all);
    // The two games' frames keep an arbitrary phase to each other, so one way round a move waits
    // longer for the receiver's next frame than the other way.
    printRow("  of which creator to joiner", figures.fromCreator);
    printRow("  of which joiner to creator", figures.fromJoiner);
    return 0;
}

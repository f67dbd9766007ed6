// trelline-server-load: how trelline-server copes with many two-player rooms on loopback.
//
// For each player count it starts that many simulated players, pairs them in two-player rooms
// (half create, half join at random) and lets every player send a keep-busy event (code 0) at
// 60 Hz and a move (code 1) once a second for a few seconds. It prints the messages per second
// the server took in and handed out, the relay time of moves from sender to partner (p50, p99,
// max), the server's CPU use (in all, and per relayed message) and its peak memory from /proc.
// A relay time ends when the move reached the partner's socket (the kernel's arrival stamp); the
// time until the partner's client thread took it in, busy with its other players, is given too.
// Right before each step it measures two floors on the same machine: a plain WebSocket echo
// round trip on loopback, back to back (hot: the least a relay over this transport can take on a
// busy-looping pair), and one small send to a waiting loopback peer (the kernel's CPU cost of
// handing one message to one client, the least a relay can cost the server). During the step,
// one echo probe per client thread does the same round trip to a plain echo peer at the players'
// pace: the paced echo, woken and loaded as the relays are, the yardstick the relay time stands
// beside. Every step is bounded in time; the run ends by itself.
//
// --keys prints one line of key=value figures per step instead of the table, for scripts.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EchoFloor.h"
#include "ProcessStats.h"
#include "SendFloor.h"
#include "ServerChild.h"
#include "SimulatedPlayer.h"

namespace {

using namespace load;
using namespace std::chrono_literals;

struct Options {
    std::vector<int> playerCounts = {100, 1000, 5000};
    int seconds = 5;
    int clientThreads = 0;  // chosen from the CPUs (defaultClientThreads)
    int serverThreads = 0;  // the server's default
    std::string server = TRELLINE_SERVER;
    int serverCpu = -1;  // pin the server (and the send floor's sender) to this CPU
    bool keys = false;
};

constexpr const char* kUsage =
    "usage: trelline-server-load [--players 100,1000,5000] [--seconds 5] [--client-threads N]\n"
    "                            [--server-threads N] [--server PATH] [--server-cpu N] [--keys]\n"
    "\n"
    "Starts trelline-server (PATH, default the one built beside this tool; --server-threads N\n"
    "passes --threads N; --server-cpu N runs it on CPU N only) and, per player count, pairs\n"
    "that many simulated players in two-player rooms; each sends a keep-busy event at 60 Hz\n"
    "and a move once a second for --seconds. One row per step: messages per second to the\n"
    "server and relayed to clients, move relay time sender to partner (p50, p99, max, ms,\n"
    "until the move reached the partner's socket by the kernel's arrival stamp; 'seen': until\n"
    "the partner's client thread took it in), moves timed, server CPU (% of one core) and per\n"
    "relayed message (us), server peak RSS, keep-busy events the clients held back (socket\n"
    "busy), the tool's own CPU, and the floors: a plain WebSocket echo round trip on loopback,\n"
    "hot (back to back, right before the step, p50 ms) and paced (during the step, one probe\n"
    "per client thread at the players' pace, p50 and p99 ms, timed both ways), and the sending\n"
    "thread's CPU for one small send to a waiting loopback peer (us, on CPU N with\n"
    "--server-cpu). The client threads default to half the CPUs this tool may run on, or to\n"
    "those the server's threads leave when --server-threads or --server-cpu says how many it\n"
    "has (2 to 8), so the simulated players do not crowd the server off its cores. --keys\n"
    "prints each row as 'step key=value ...' instead.\n";

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](int& out) {
            if (i + 1 >= argc) return false;
            const std::string v = argv[++i];
            return std::from_chars(v.data(), v.data() + v.size(), out).ec == std::errc() &&
                   out >= 0;
        };
        if (a == "--players") {
            if (i + 1 >= argc) return false;
            o.playerCounts.clear();
            std::string list = argv[++i];
            for (std::size_t start = 0; start <= list.size();) {
                const auto comma = std::min(list.find(',', start), list.size());
                int n = 0;
                if (std::from_chars(list.data() + start, list.data() + comma, n).ec !=
                        std::errc() ||
                    n < 2)
                    return false;
                o.playerCounts.push_back(n - n % 2);
                start = comma + 1;
            }
        } else if (a == "--seconds") {
            if (!number(o.seconds) || o.seconds < 1 || o.seconds > 60) return false;
        } else if (a == "--client-threads") {
            if (!number(o.clientThreads) || o.clientThreads < 1) return false;
        } else if (a == "--server-threads") {
            if (!number(o.serverThreads)) return false;
        } else if (a == "--server") {
            if (i + 1 >= argc) return false;
            o.server = argv[++i];
        } else if (a == "--server-cpu") {
            if (!number(o.serverCpu) ||
                o.serverCpu >= static_cast<int>(std::thread::hardware_concurrency()))
                return false;
        } else if (a == "--keys") {
            o.keys = true;
        } else {
            return false;
        }
    }
    return true;
}

// The client threads when not given, from the CPUs this process may use: those the server's loop
// threads leave when their number is given (one with --server-cpu), else half of them (the
// server's default is a loop per CPU, so nothing is left to leave); from 2 to 8 either way. More
// would make the simulated players crowd the server off its cores, and the figures would show the
// tool's crowding rather than the server.
int defaultClientThreads(const Options& o) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    const int serverThreads = o.serverCpu >= 0 ? 1 : o.serverThreads;
    if (serverThreads <= 0) return std::clamp(cpus / 2, 2, 8);
    return std::clamp(cpus - serverThreads, 2, 8);
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

double ms(double micros) {
    return micros / 1000.0;
}

// The traffic of one I/O thread's players, on that thread: real clients do not tick in step, so
// the players are spread over eight slices of each 60 Hz frame; each sends a keep-busy event every
// frame and a move once a second, the players' moves spread over the 60 frames.
//
// A player's slice is its own and fixed, dealt at random (a shuffle with a fixed seed, so every
// slice holds the same number of players and every run the same deal), like the phase of a real
// client's frames. A regular rule would line up with how players are dealt elsewhere: slicing by
// index puts all of one thread's players (dealt by index) in one slice, so one thread sends a
// whole slice while the others idle, and slicing by the place on the thread leaves some server
// threads (which take connections in turn) without work in a slice while others get more.
class Pacer : public std::enable_shared_from_this<Pacer> {
  public:
    static constexpr int kSlices = 8;

    // `slices[i]`: the slice of players[i].
    Pacer(boost::asio::io_context& ioc, std::vector<SimulatedPlayer*> players,
          std::vector<int> slices, SimulatedPlayer* probe, int probeSlice, Clock::time_point start,
          Clock::time_point end)
        : timer_(ioc),
          players_(std::move(players)),
          slices_(std::move(slices)),
          probe_(probe),
          probeSlice_(probeSlice),
          start_(start),
          end_(end) {}

    void begin() {
        boost::asio::post(timer_.get_executor(), [self = shared_from_this()] { self->wait(); });
    }

  private:
    static constexpr auto kFrame = std::chrono::microseconds(16667);

    void wait() {
        const auto at = start_ + kFrame * frame_ + kFrame * slice_ / kSlices;
        if (at >= end_) return;
        timer_.expires_at(at);
        timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (!ec) self->tick();
        });
    }
    void tick() {
        for (std::size_t i = 0; i < players_.size(); ++i) {
            if (slices_[i] != slice_) continue;
            SimulatedPlayer* p = players_[i];
            p->sendKeepBusy();
            if ((p->index() + frame_) % 60 == 0) p->sendMove();
        }
        if (slice_ == probeSlice_) probe_->sendEcho();
        if (++slice_ == kSlices) {
            slice_ = 0;
            ++frame_;
        }
        wait();
    }

    boost::asio::steady_timer timer_;
    std::vector<SimulatedPlayer*> players_;
    std::vector<int> slices_;
    SimulatedPlayer* probe_;  // this thread's echo probe: a round trip every frame
    int probeSlice_;
    Clock::time_point start_;
    Clock::time_point end_;
    int frame_ = 0;
    int slice_ = 0;
};

// One row of the table: the floors, then players paired, traffic for `seconds`, figures printed.
bool runStep(int playerCount, const Options& options, ServerChild& server,
             const std::string& appId) {
    Latencies echo;
    measureEchoFloor(20000, echo);
    const double sendFloor = measureSendFloor(
        4000, 64, static_cast<std::size_t>(options.clientThreads), options.serverCpu);

    // One I/O context per thread; each player lives on one of them.
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
    for (int i = 0; i < options.clientThreads; ++i) {
        contexts.push_back(std::make_unique<boost::asio::io_context>());
        guards.push_back(boost::asio::make_work_guard(*contexts.back()));
    }
    for (auto& c : contexts) threads.emplace_back([&c] { c->run(); });
    auto finish = [&] {
        guards.clear();
        for (auto& c : contexts) c->stop();
        for (auto& t : threads) t.join();
    };

    StepCounters counters;
    std::vector<std::shared_ptr<SimulatedPlayer>> players;
    for (int i = 0; i < playerCount; ++i)
        players.push_back(std::make_shared<SimulatedPlayer>(
            *contexts[static_cast<std::size_t>(i) % contexts.size()], i, counters));

    // Connect in waves so the listen queue never overflows.
    constexpr int kWave = 500;
    for (int first = 0; first < playerCount; first += kWave) {
        const int last = std::min(playerCount, first + kWave);
        for (int i = first; i < last; ++i)
            players[static_cast<std::size_t>(i)]->connect(server.port(), appId);
        if (!waitFor([&] { return counters.connected + counters.failed >= last; }, 60s) ||
            counters.failed > 0) {
            std::fprintf(stderr, "step %d: %d of %d players connected, %d failed\n", playerCount,
                         counters.connected.load(), last, counters.failed.load());
            finish();
            return false;
        }
    }
    const int pairs = playerCount / 2;
    for (int p = 0; p < pairs; ++p)
        players[static_cast<std::size_t>(2 * p)]->createRoom("load-" + std::to_string(playerCount) +
                                                             "-" + std::to_string(2 * p));
    waitFor([&] { return counters.inRoom + counters.roomErrors >= pairs; }, 60s);
    for (int p = 0; p < pairs; ++p) players[static_cast<std::size_t>(2 * p + 1)]->joinRandomRoom();
    if (!waitFor([&] { return counters.inRoom + counters.roomErrors >= playerCount; }, 60s) ||
        counters.roomErrors > 0) {
        std::fprintf(stderr, "step %d: %d players in rooms, %d room errors\n", playerCount,
                     counters.inRoom.load(), counters.roomErrors.load());
        finish();
        return false;
    }
    // Pair partners by the room each joiner landed in ("load-N-<creator index>").
    for (int p = 0; p < pairs; ++p) {
        auto& joiner = players[static_cast<std::size_t>(2 * p + 1)];
        const std::string& name = joiner->roomName();
        const int creatorIndex = std::stoi(name.substr(name.rfind('-') + 1));
        auto& creator = players[static_cast<std::size_t>(creatorIndex)];
        joiner->partner = creator.get();
        creator->partner = joiner.get();
    }

    // One echo probe per I/O thread, against a plain echo peer: the yardstick paced and loaded
    // like the relays it stands beside.
    StepCounters probeCounters;
    EchoPeer echoPeer;
    echoPeer.serve(static_cast<int>(contexts.size()));
    std::vector<std::shared_ptr<SimulatedPlayer>> probes;
    for (std::size_t c = 0; c < contexts.size(); ++c) {
        probes.push_back(
            std::make_shared<SimulatedPlayer>(*contexts[c], static_cast<int>(c), probeCounters));
        probes.back()->connectEcho(echoPeer.port());
    }
    if (!waitFor(
            [&] {
                return probeCounters.connected + probeCounters.failed >=
                       static_cast<int>(probes.size());
            },
            10s) ||
        probeCounters.failed > 0) {
        std::fprintf(stderr, "step %d: echo probes could not connect\n", playerCount);
        for (auto& p : probes) p->close();
        finish();
        return false;
    }

    // Each player's slice of the frame (see Pacer).
    std::vector<int> order(players.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(20240601));
    std::vector<int> sliceOf(players.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        sliceOf[static_cast<std::size_t>(order[k])] = static_cast<int>(k % Pacer::kSlices);

    const ProcessStats before = readProcessStats(server.pid());
    const ProcessStats toolBefore = readProcessStats(getpid());
    counters.measuring = true;
    probeCounters.measuring = true;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options.seconds);
    // Each I/O thread paces its own players, so no thread hands work to another per message.
    std::vector<std::shared_ptr<Pacer>> pacers;
    for (std::size_t c = 0; c < contexts.size(); ++c) {
        std::vector<SimulatedPlayer*> own;
        std::vector<int> slices;
        for (std::size_t i = c; i < players.size(); i += contexts.size()) {
            own.push_back(players[i].get());
            slices.push_back(sliceOf[i]);
        }
        pacers.push_back(std::make_shared<Pacer>(*contexts[c], std::move(own), std::move(slices),
                                                 probes[c].get(),
                                                 static_cast<int>(c) % Pacer::kSlices, start, end));
        pacers.back()->begin();
    }
    std::this_thread::sleep_until(end);
    std::this_thread::sleep_for(200ms);  // let the last relays arrive
    counters.measuring = false;
    probeCounters.measuring = false;
    Latencies& paced = probeCounters.echoLatency;
    Latencies& pacedArrival = probeCounters.echoArrival;
    // Arrival figures are missing (nan) only if the kernel gave no receive stamps at all;
    // moves_stamped says how many moves carried one.
    auto arrivalMs = [](Latencies& l, double p) {
        return l.count() > 0 ? ms(l.percentile(p)) : std::nan("");
    };
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const ProcessStats after = readProcessStats(server.pid());
    const ProcessStats toolAfter = readProcessStats(getpid());
    const double toolPercent = 100.0 * (toolAfter.cpuSeconds - toolBefore.cpuSeconds) / elapsed;

    const double cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    const double cpuPercent = 100.0 * cpuSeconds / elapsed;
    const double relayed = static_cast<double>(counters.received);
    const double perRelayed = relayed > 0 ? cpuSeconds * 1e6 / relayed : 0;
    const double peakMiB = static_cast<double>(after.peakRssBytes) / (1024.0 * 1024.0);
    if (options.keys) {
        std::printf(
            "step players=%d rooms=%d client_threads=%d sent_per_s=%.0f relayed_per_s=%.0f "
            "move_arrival_p50_ms=%.3f move_arrival_p99_ms=%.3f move_arrival_max_ms=%.3f "
            "move_p50_ms=%.3f "
            "move_p99_ms=%.3f move_max_ms=%.3f moves=%zu moves_stamped=%zu server_cpu_percent=%.1f "
            "cpu_per_relayed_us=%.2f server_peak_mib=%.1f dropped=%llu tool_cpu_percent=%.0f "
            "echo_p50_ms=%.4f echo_p99_ms=%.4f paced_echo_arrival_p50_ms=%.4f "
            "paced_echo_arrival_p99_ms=%.4f paced_echo_p50_ms=%.4f paced_echo_p99_ms=%.4f "
            "paced_echoes=%zu send_floor_us=%.2f\n",
            playerCount, pairs, options.clientThreads, static_cast<double>(counters.sent) / elapsed,
            relayed / elapsed, arrivalMs(counters.moveArrival, 0.5),
            arrivalMs(counters.moveArrival, 0.99), arrivalMs(counters.moveArrival, 1.0),
            ms(counters.moveLatency.percentile(0.5)), ms(counters.moveLatency.percentile(0.99)),
            ms(counters.moveLatency.percentile(1.0)), counters.moveLatency.count(),
            counters.moveArrival.count(), cpuPercent, perRelayed, peakMiB,
            static_cast<unsigned long long>(counters.dropped.load()), toolPercent,
            ms(echo.percentile(0.5)), ms(echo.percentile(0.99)), arrivalMs(pacedArrival, 0.5),
            arrivalMs(pacedArrival, 0.99), ms(paced.percentile(0.5)), ms(paced.percentile(0.99)),
            paced.count(), sendFloor);
    } else {
        std::printf(
            "%7d %6d %11.0f %11.0f %9.2f %9.2f %9.2f %9.2f %9.2f %8zu %9.0f%% %9.2f %9.1f MiB "
            "%8llu %9.0f%% %9.3f %9.3f %9.3f %9.3f %9.2f\n",
            playerCount, pairs, static_cast<double>(counters.sent) / elapsed, relayed / elapsed,
            arrivalMs(counters.moveArrival, 0.5), arrivalMs(counters.moveArrival, 0.99),
            arrivalMs(counters.moveArrival, 1.0), ms(counters.moveLatency.percentile(0.5)),
            ms(counters.moveLatency.percentile(0.99)), counters.moveLatency.count(), cpuPercent,
            perRelayed, peakMiB, static_cast<unsigned long long>(counters.dropped.load()),
            toolPercent, ms(echo.percentile(0.5)), arrivalMs(pacedArrival, 0.5),
            arrivalMs(pacedArrival, 0.99), ms(paced.percentile(0.99)), sendFloor);
    }
    std::fflush(stdout);

    for (auto& p : players) p->close();
    for (auto& p : probes) p->close();
    waitFor([&] { return counters.closed + counters.failed >= playerCount; }, 10s);
    waitFor(
        [&] {
            return probeCounters.closed + probeCounters.failed >= static_cast<int>(probes.size());
        },
        10s);
    finish();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.clientThreads == 0) options.clientThreads = defaultClientThreads(options);
    signal(SIGPIPE, SIG_IGN);
    alarm(static_cast<unsigned>(120 + 60 * static_cast<int>(options.playerCounts.size()) +
                                options.seconds * 4));  // never runs away

    const std::string appId = "00000000-load-0000-0000-000000000000";
    const std::string log = "/tmp/trelline-server-load-" + std::to_string(getpid()) + ".log";
    // Every simulated player connects from 127.0.0.1, so the limits per address are lifted.
    std::vector<std::string> arguments = {"--port",
                                          "0",
                                          "--app-id",
                                          appId,
                                          "--max-clients",
                                          "20000",
                                          "--max-rooms",
                                          "20000",
                                          "--max-clients-per-address",
                                          "20000",
                                          "--max-ungreeted-per-address",
                                          "20000"};
    if (options.serverThreads > 0)
        arguments.insert(arguments.end(), {"--threads", std::to_string(options.serverThreads)});
    ServerChild server(options.server, arguments, log, options.serverCpu);

    if (!options.keys) {
        std::printf(
            "trelline-server load on loopback: %d s per step, %d client threads, %u cores, "
            "server %s%s, log %s\n",
            options.seconds, options.clientThreads, std::thread::hardware_concurrency(),
            options.server.c_str(),
            options.serverCpu >= 0 ? (" on CPU " + std::to_string(options.serverCpu)).c_str() : "",
            log.c_str());
        std::printf(
            "each player: keep-busy (code 0, 64-bit, unreliable) at 60 Hz, a move (code 1, "
            "32-bit, reliable) once a second\n");
        std::printf(
            "floors: hot echo = plain WebSocket echo round trips on loopback, back to back, before "
            "the step (p50);\n"
            "paced echo = the same round trip during the step, one probe per client thread at the "
            "players' pace, to a plain echo peer (p50, p99);\n"
            "send = thread CPU of one small send to a waiting loopback peer, before the step;\n"
            "move and paced echo times end at the kernel's arrival stamp on the receiving socket; "
            "'seen' ones where the client thread took them in\n");
        std::printf(
            "%7s %6s %11s %11s %9s %9s %9s %9s %9s %8s %10s %9s %13s %8s %10s %9s %9s %9s %9s "
            "%9s\n",
            "players", "rooms", "sent/s", "relayed/s", "move p50", "move p99", "move max",
            "seen p50", "seen p99", "moves", "server CPU", "CPU/relay", "server peak", "dropped",
            "tool CPU", "hot echo", "paced p50", "paced p99", "seen p99", "send");
        std::printf(
            "%7s %6s %11s %11s %9s %9s %9s %9s %9s %8s %10s %9s %13s %8s %10s %9s %9s %9s %9s "
            "%9s\n",
            "", "", "(to server)", "(to clients)", "ms", "ms", "ms", "ms", "ms", "", "(1 core)",
            "us", "RSS", "(client)", "(1 core)", "p50 ms", "echo ms", "echo ms", "echo ms", "us");
    }
    bool ok = true;
    for (int n : options.playerCounts) ok = runStep(n, options, server, appId) && ok;
    const int exitStatus = server.stop();
    if (options.keys)
        std::printf("server exit_status=%d\n", exitStatus);
    else
        std::printf("server stopped with exit status %d\n", exitStatus);
    return ok && exitStatus == 0 ? 0 : 1;
}

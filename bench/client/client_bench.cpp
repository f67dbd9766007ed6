// The client's figures, each beside its yardstick measured in the same run, one row per figure of
// scripts/bench's table (no header):
//
//   | figure | measured | yardstick | ratio | aim |
//
//   client_bench --trelline PATH --floor PATH --rest-cpu PATH [--runs N]
//
// Every program runs as a process of its own on SDL's offscreen video and dummy audio drivers, with
// a settings folder of its own and a room-server address where nothing listens. Measured and
// yardstick runs take turns, N times each (default 5); a row shows the medians.
//   - CPU per frame at rest: client_rest_cpu on the main menu and on the game screen against
//     sdl_window_floor's empty clear-and-present loop, both paced at 60 Hz.
//   - Start: from the spawn of `trelline --screenshot FILE --frames 1` to its line saying the first
//     frame is shown, and to the end of the whole process, each against sdl_window_floor doing the
//     same (its frame saved by the same PNG writer).
//   - Exit: from the line that reports the saved frame to the end of the process, on the main menu
//     and on the game screen (whose effects have opened the audio device).
//   - Peak memory: on the main menu and on the game screen, the peak resident size (every page of
//     every library the process touched counts) and the peak anonymous memory (what the process
//     allocated: heap, pictures, buffers; sampled every 2 ms), each against the window program's
//     plus the decoded pictures on screen (as client_rest_cpu reports them).
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the programs say when their first frame is shown and when their last is saved.
constexpr std::string_view kFirstFrame = "first frame shown";
constexpr std::string_view kSaved = "saved frame";

struct Outcome {
    bool ok = false;
    double wall = -1.0;        // seconds from the spawn to the end of the process
    double firstFrame = -1.0;  // seconds from the spawn to kFirstFrame; -1 when it never came
    double afterSaved = -1.0;  // seconds from kSaved to the end; -1 when it never came
    double peakMiB = 0.0;      // peak resident size
    double peakAnonMiB = 0.0;  // peak anonymous resident memory, as sampled
    std::string output;        // standard output and error, together
};

// The process's anonymous resident memory now, in MiB (0 once it is gone).
double anonymousMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) == 0) return std::strtod(line.c_str() + 8, nullptr) / 1024.0;
    }
    return 0.0;
}

// Runs `args` to its end, timing kFirstFrame and kSaved as they arrive.
Outcome run(const std::vector<std::string>& args) {
    Outcome outcome;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const double start = now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        std::fprintf(stderr, "client_bench: cannot start %s\n", args[0].c_str());
        return outcome;
    }
    double savedAt = -1.0;
    char buffer[4096];
    for (;;) {
        pollfd output{pipeEnds[0], POLLIN, 0};
        const int ready = poll(&output, 1, 2);
        outcome.peakAnonMiB = std::max(outcome.peakAnonMiB, anonymousMiB(pid));
        if (ready == 0) continue;
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.output.append(buffer, static_cast<std::size_t>(got));
        if (outcome.firstFrame < 0 && outcome.output.find(kFirstFrame) != std::string::npos)
            outcome.firstFrame = now() - start;
        if (savedAt < 0 && outcome.output.find(kSaved) != std::string::npos) savedAt = now();
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double end = now();
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.wall = end - start;
    if (savedAt >= 0) outcome.afterSaved = end - savedAt;
    outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!outcome.ok) {
        std::fprintf(stderr, "client_bench: %s failed:\n%s\n", args[0].c_str(),
                     outcome.output.c_str());
    }
    return outcome;
}

// The number after `key ` in a program's output, if any.
std::optional<double> field(const std::string& output, const std::string& key) {
    const std::size_t at = output.find(key + " ");
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(output.c_str() + at + key.size() + 1, nullptr);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// `value` with `decimals` digits after the point.
std::string num(double value, int decimals) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << value;
    return text.str();
}

// One row of scripts/bench's table. Less is better in every row here: a ratio below 1 is shown as
// how many times faster (or smaller) the figure is.
void row(const std::string& figure, const std::string& measured, const std::string& yardstick,
         double ratio, const std::string& aim) {
    const std::string times = !(ratio > 0.0) ? std::string("-")
                              : ratio < 1.0  ? num(1.0 / ratio, ratio > 0.1 ? 2 : 0) + "× faster"
                                             : num(ratio, 2) + "×";
    std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), yardstick.c_str(),
                times.c_str(), aim.c_str());
    std::fflush(stdout);
}

struct Paths {
    std::string trelline;
    std::string floor;
    std::string restCpu;
};

struct Samples {
    std::map<std::string, std::vector<double>> values;
    // A negative value is a figure the run did not give.
    void add(const std::string& name, double value) {
        if (value >= 0) values[name].push_back(value);
    }
    void add(const std::string& name, std::optional<double> value) {
        if (value) add(name, *value);
    }
    double operator[](const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? 0.0 : median(found->second);
    }
};

constexpr int kRestFrames = 240;

// The CPU rows: the menu and the game screen at rest, and the empty loop, in turns.
void measureRest(const Paths& paths, int runs, Samples& samples, std::string& tap) {
    const std::string frames = std::to_string(kRestFrames);
    for (int i = 0; i < runs; ++i) {
        for (const char* screen : {"menu", "game"}) {
            const Outcome rest = run({paths.restCpu, screen, "--frames", frames});
            const std::string name = screen;
            samples.add(name + ".cpu", field(rest.output, "cpu_us_per_frame"));
            samples.add(name + ".presented", field(rest.output, "presented"));
            samples.add(name + ".pixels", field(rest.output, "pictures_on_screen_bytes"));
            const std::size_t at = rest.output.find("tapped ");
            if (at != std::string::npos) {
                tap = rest.output.substr(at + 7, rest.output.find('\n', at) - at - 7);
            }
        }
        const Outcome loop = run(
            {paths.floor, "--frames", std::to_string(60 + kRestFrames), "--measure-from", "60"});
        samples.add("loop.cpu", field(loop.output, "cpu_us_per_frame"));
    }
}

// Start-up, exit and memory: whole processes of the game and of the window program, in turns.
void measureProcesses(const Paths& paths, int runs, const std::filesystem::path& scratch,
                      const std::string& tap, Samples& samples) {
    const std::string shot = (scratch / "frame.png").string();
    const std::string script = (scratch / "two-players.txt").string();
    std::ofstream(script) << "0.5 tap " << tap << "\n";
    const std::vector<std::string> game = {paths.trelline, "--server", "ws://127.0.0.1:9"};
    auto with = [&game](std::vector<std::string> more) {
        std::vector<std::string> args = game;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    for (int i = 0; i < runs; ++i) {
        const Outcome first = run(with({"--screenshot", shot, "--frames", "1"}));
        samples.add("start.game", first.firstFrame);
        samples.add("whole.game", first.wall);
        samples.add("exit.menu", first.afterSaved);
        const Outcome floor = run({paths.floor, "--frames", "1", "--screenshot", shot});
        samples.add("start.floor", floor.firstFrame);
        samples.add("whole.floor", floor.wall);
        samples.add("exit.floor", floor.afterSaved);
        const Outcome menu = run(with({"--screenshot", shot, "--frames", "90"}));
        samples.add("peak.menu", menu.peakMiB);
        samples.add("anon.menu", menu.peakAnonMiB);
        const Outcome played =
            run(with({"--input", script, "--screenshot", shot, "--frames", "90"}));
        samples.add("peak.game", played.peakMiB);
        samples.add("anon.game", played.peakAnonMiB);
        samples.add("exit.game", played.afterSaved);
        const Outcome floorPeak = run({paths.floor, "--frames", "90", "--screenshot", shot});
        samples.add("peak.floor", floorPeak.peakMiB);
        samples.add("anon.floor", floorPeak.peakAnonMiB);
    }
}

void printRows(const Samples& s) {
    const double loop = s["loop.cpu"];
    const double interval = 1e6 / 60.0;
    const auto ofACore = [interval](double micros) {
        return num(micros / interval * 100.0, 2) + " % of a core";
    };
    for (const auto& [key, name] :
         {std::pair<std::string, std::string>{"menu", "main menu"}, {"game", "game screen"}}) {
        const double cpu = s[key + ".cpu"];
        row("client CPU per frame at 60 Hz at rest, " + name,
            num(cpu, 0) + " µs, " + ofACore(cpu) + ", " + num(s[key + ".presented"], 0) + " of " +
                std::to_string(kRestFrames) + " frames drawn",
            num(loop, 0) + " µs, " + ofACore(loop) + ": empty SDL clear-and-present loop",
            cpu / loop, "≤ 1.5× the loop; ≤ 2 % of a core");
    }
    row("start to first frame (--screenshot --frames 1, from the process's start)",
        num(s["start.game"] * 1e3, 0) + " ms",
        num(s["start.floor"] * 1e3, 0) + " ms: minimal SDL window program",
        s["start.game"] / s["start.floor"], "≤ 2×");
    row("whole process (--screenshot --frames 1: start, first frame saved, exit)",
        num(s["whole.game"] * 1e3, 0) + " ms",
        num(s["whole.floor"] * 1e3, 0) + " ms: minimal SDL window program saving its frame alike",
        s["whole.game"] / s["whole.floor"], "≤ 2×");
    for (const auto& [key, name] : {std::pair<std::string, std::string>{"menu", "main menu"},
                                    {"game", "game screen, audio open"}}) {
        row("exit after the last frame (once saved), " + name,
            num(s["exit." + key] * 1e3, 1) + " ms",
            num(s["exit.floor"] * 1e3, 1) + " ms: minimal SDL window program",
            s["exit." + key] / s["exit.floor"], "≤ 20 ms");
    }
    const double mib = 1024.0 * 1024.0;
    const double menuPixels = s["menu.pixels"] / mib;
    // The game screen's run shows the menu first: its peak may come from either screen.
    const double gamePixels = std::max(menuPixels, s["game.pixels"] / mib);
    for (const auto& [kind, what] :
         {std::pair<std::string, std::string>{"peak", "peak memory, resident"},
          {"anon", "peak memory, anonymous"}}) {
        const double floor = s[kind + ".floor"];
        for (const auto& [key, pixels, name] :
             {std::tuple<std::string, double, std::string>{"menu", menuPixels, "main menu"},
              {"game", gamePixels, "game screen after the menu"}}) {
            const double yardstick = floor + pixels;
            const double peak = s[kind + "." + key];
            row(what + ", " + name,
                num(peak, 1) + " MiB (" + num(peak - yardstick, 1) + " over the yardstick)",
                num(yardstick, 1) + " MiB: minimal SDL window program " + num(floor, 1) +
                    " + pictures on screen " + num(pixels, 1),
                peak / yardstick,
                "≤ " + num(yardstick + 1.5 * pixels, 1) + " MiB (yardstick + 1.5 × the pictures)");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Paths paths;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--trelline") paths.trelline = value;
        if (option == "--floor") paths.floor = value;
        if (option == "--rest-cpu") paths.restCpu = value;
        if (option == "--runs") runs = std::max(1, std::atoi(value.c_str()));
    }
    if (paths.trelline.empty() || paths.floor.empty() || paths.restCpu.empty()) {
        std::fprintf(stderr,
                     "usage: client_bench --trelline PATH --floor PATH --rest-cpu PATH "
                     "[--runs N]\n");
        return 2;
    }
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("trelline-client-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TRELLINE_CONFIG_DIR", (scratch / "config").c_str(), 1);
    setenv("TRELLINE_SERVER_URL", "ws://127.0.0.1:9", 1);

    Samples samples;
    std::string tap = "240 293";
    measureRest(paths, runs, samples, tap);
    measureProcesses(paths, runs, scratch, tap, samples);
    printRows(samples);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}

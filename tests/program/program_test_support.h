#pragma once
// What the suites of the desktop program share: running the real `trelline` binary as a child
// process with SDL's offscreen video and dummy audio drivers, a scratch settings folder and the
// room client pointed at a loopback port nothing listens on (and where it starts no server); and
// reading back the PNG it saved.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace programtest {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trelline-program-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Starts `trelline` with `arguments` in `scratch`: its settings go to scratch/config, its output
// to stdout.txt and stderr.txt there, and $TRELLINE_SERVER_URL (the default room-server address)
// is `defaultServerUrl`. Its process id, or -1 when it could not be started.
inline pid_t startProgram(const ScratchDir& scratch, const std::string& defaultServerUrl,
                          const std::vector<std::string>& arguments) {
    auto replaced = [](const std::string& variable) {
        for (const char* name : {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "TRELLINE_CONFIG_DIR=",
                                 "TRELLINE_SERVER_URL="}) {
            if (variable.starts_with(name)) return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!replaced(*entry)) environment.emplace_back(*entry);
    }
    environment.emplace_back("SDL_VIDEODRIVER=offscreen");
    environment.emplace_back("SDL_AUDIODRIVER=dummy");
    environment.push_back("TRELLINE_CONFIG_DIR=" + scratch.file("config"));
    environment.push_back("TRELLINE_SERVER_URL=" + defaultServerUrl);

    std::vector<std::string> argv{TRELLINE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, scratch.file("stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, scratch.file("stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Runs `trelline` with `arguments` in `scratch`, as startProgram does, and waits for it to end.
inline RunResult runProgram(const ScratchDir& scratch, const std::vector<std::string>& arguments) {
    // Port 9 on loopback: nothing listens, so the menu's connect is refused at once. Named on the
    // command line (a later --server of the test's own wins), so the program starts no server
    // there; the variable only keeps one of the caller's out.
    const std::string nowhere = "ws://127.0.0.1:9";
    std::vector<std::string> withServer{"--server", nowhere};
    withServer.insert(withServer.end(), arguments.begin(), arguments.end());
    const pid_t pid = startProgram(scratch, nowhere, withServer);
    RunResult result;
    if (pid < 0) {
        result.err = std::string("cannot start ") + TRELLINE_PROGRAM;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(scratch.file("stdout.txt"));
    result.err = readFile(scratch.file("stderr.txt"));
    return result;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
    [[nodiscard]] double brightness() const { return (r + g + b) / 3.0; }
};

// The pixels of a PNG file (window pixels, top-left origin).
class Png {
  public:
    explicit Png(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (loaded == nullptr) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Png() {
        if (surface_ != nullptr) SDL_FreeSurface(surface_);
    }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;

    [[nodiscard]] bool valid() const { return surface_ != nullptr; }
    [[nodiscard]] int width() const { return surface_->w; }
    [[nodiscard]] int height() const { return surface_->h; }
    [[nodiscard]] Rgb at(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const Uint8* p = row + x * 4;
        return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
    }
    // The mean colour of the window pixels [x0, x1) x [y0, y1).
    [[nodiscard]] Rgb mean(int x0, int y0, int x1, int y1) const {
        Rgb sum;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb p = at(x, y);
                sum.r += p.r;
                sum.g += p.g;
                sum.b += p.b;
            }
        }
        const double count = static_cast<double>((x1 - x0) * (y1 - y0));
        return {sum.r / count, sum.g / count, sum.b / count};
    }
    // Pixels of [x0, x1) x [y0, y1) that differ from `other`'s by more than `tolerance` in a
    // channel.
    [[nodiscard]] int differingPixels(const Png& other, int x0, int y0, int x1, int y1,
                                      double tolerance = 24) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb a = at(x, y);
                const Rgb b = other.at(x, y);
                if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                    std::abs(a.b - b.b) > tolerance)
                    ++count;
            }
        }
        return count;
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace programtest

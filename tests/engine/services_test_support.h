#pragma once
// Shared pieces of the engine services tests: a temporary resource folder, pictures and files made
// by the test, captured log lines, environment variables set for one test, and a director on the
// headless backend.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "engine/log.h"

namespace services_test {

// Names a parameterised case by its `name` field.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trelline-services-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = ::mkdtemp(buffer.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG of the given size in one colour, written with SDL_image.
inline void writePng(const std::filesystem::path& path, int width, int height) {
    std::filesystem::create_directories(path.parent_path());
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) throw std::runtime_error(IMG_GetError());
}

// Collects engine log lines for the lifetime of the object.
class LogCapture {
  public:
    struct Line {
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    LogCapture() {
        previous_ = engine::setLogSink(
            [this](engine::LogLevel level, const std::string& tag, const std::string& message) {
                lines_.push_back({level, tag, message});
            });
    }
    ~LogCapture() { engine::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
    [[nodiscard]] std::size_t count() const { return lines_.size(); }
    [[nodiscard]] std::size_t countContaining(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(
            lines_.begin(), lines_.end(),
            [&](const Line& line) { return line.message.find(text) != std::string::npos; }));
    }
    [[nodiscard]] std::string all() const {
        std::string text;
        for (const Line& line : lines_) text += line.tag + ": " + line.message + "\n";
        return text;
    }
    void clear() { lines_.clear(); }

  private:
    std::vector<Line> lines_;
    engine::LogSink previous_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ~ScopedEnv() {
        if (previous_) {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Points the process-wide file utilities at a folder for one test and restores them afterwards.
class ScopedResources {
  public:
    explicit ScopedResources(const std::filesystem::path& root,
                             std::vector<std::string> folders = {}) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        previousRoot_ = files->resourceRoot();
        previousPaths_ = files->getSearchPaths();
        files->setResourceRoot(root);
        files->setSearchPaths(std::move(folders));
    }
    ~ScopedResources() {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(previousRoot_);
        files->setSearchPaths(previousPaths_);
    }
    ScopedResources(const ScopedResources&) = delete;
    ScopedResources& operator=(const ScopedResources&) = delete;

  private:
    std::filesystem::path previousRoot_;
    std::vector<std::string> previousPaths_;
};

// A director on the headless backend, with the resources in a fresh temporary folder.
class HeadlessTest : public ::testing::Test {
  protected:
    HeadlessTest() : resources_(folder_.path()) {
        auto backend = std::make_unique<engine::HeadlessBackend>();
        backend_ = backend.get();
        director_ = std::make_unique<engine::Director>(std::move(backend));
    }
    ~HeadlessTest() override { director_.reset(); }

    [[nodiscard]] std::filesystem::path resource(const std::string& name) const {
        return folder_ / name;
    }

    TempFolder folder_;
    ScopedResources resources_;
    engine::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<engine::Director> director_;
};

}  // namespace services_test

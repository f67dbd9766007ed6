#pragma once
// Shared pieces of the SDL2 backend tests: offscreen drivers, a director on a real SDL2 window,
// pictures made by the test, PNG pixel reading and captured log lines.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sdl2_backend.h"

namespace sdl2_test {

// No display, no sound device. Set before any SDL subsystem starts (CTest sets them too).
inline void useOffscreenDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// As a first member or base: the drivers are chosen before anything else of the fixture starts.
struct OffscreenDrivers {
    OffscreenDrivers() { useOffscreenDrivers(); }
};

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("trelline-sdl2-") + info->test_suite_name() + "-" +
                           info->name() + "-" + std::to_string(::getpid());
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised test names have slashes
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] std::string file(const std::string& name) const {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

struct Fill {
    SDL_Rect area;
    SDL_Color colour;
};

// The files of `folder` whose names end in one of `extensions` (".png"), sorted by path.
inline std::vector<std::string> filesEndingIn(const std::string& folder,
                                              std::initializer_list<std::string_view> extensions) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Writes a width x height RGBA picture filled rectangle by rectangle (transparent elsewhere).
inline void writePicture(const std::string& path, int width, int height,
                         const std::vector<Fill>& fills) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
    for (const Fill& fill : fills) {
        SDL_FillRect(surface, &fill.area,
                     SDL_MapRGBA(surface->format, fill.colour.r, fill.colour.g, fill.colour.b,
                                 fill.colour.a));
    }
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
}

// The pixels of a PNG file, read back for checks.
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
    // Window pixel (top-left origin).
    [[nodiscard]] SDL_Color at(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const Uint8* p = row + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

// True when each channel is within `tolerance` of the expected colour (alpha ignored).
inline ::testing::AssertionResult near(SDL_Color actual, SDL_Color expected, int tolerance = 3) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << int{actual.r} << ", " << int{actual.g} << ", " << int{actual.b}
           << "), expected (" << int{expected.r} << ", " << int{expected.g} << ", "
           << int{expected.b} << ")";
}

// Log lines captured while it lives.
class LogCapture {
  public:
    LogCapture() {
        previous_ = engine::setLogSink(
            [this](engine::LogLevel level, const std::string& tag, const std::string& message) {
                lines_.push_back({level, tag + ": " + message});
            });
    }
    ~LogCapture() { engine::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
    [[nodiscard]] std::size_t count(engine::LogLevel level) const {
        std::size_t n = 0;
        for (const Line& line : lines_) {
            if (line.level == level) ++n;
        }
        return n;
    }
    [[nodiscard]] std::size_t containing(const std::string& text) const {
        std::size_t n = 0;
        for (const Line& line : lines_) {
            if (line.text.find(text) != std::string::npos) ++n;
        }
        return n;
    }
    [[nodiscard]] std::string all() const {
        std::string text;
        for (const Line& line : lines_) text += line.text + "\n";
        return text;
    }

  private:
    std::vector<Line> lines_;
    engine::LogSink previous_;
};

// Records what the director asks of the application.
class RecordingApp : public engine::Application {
  public:
    bool onLaunched() override { return true; }
    void onEnterBackground() override { calls.emplace_back("background"); }
    void onEnterForeground() override { calls.emplace_back("foreground"); }
    std::vector<std::string> calls;
};

// A director on an SDL2 backend with an open offscreen window and an empty running scene.
class Stage {
  public:
    explicit Stage(int windowWidth = 480, int windowHeight = 800,
                   engine::Sdl2Options options = {}) {
        useOffscreenDrivers();
        auto backend = std::make_unique<engine::Sdl2Backend>(std::move(options));
        backend_ = backend.get();
        director_ = std::make_unique<engine::Director>(std::move(backend));
        director_->setApplication(&app_);
        opened_ = director_->createView({"Trelline test", windowWidth, windowHeight, 1.0f});
        director_->setDesignResolution(480.0f, 800.0f);
        scene_ = engine::Scene::create();
        director_->runWithScene(scene_);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    [[nodiscard]] bool opened() const { return opened_; }
    engine::Director& director() { return *director_; }
    engine::Sdl2Backend& backend() { return *backend_; }
    engine::Scene& scene() { return *scene_; }
    RecordingApp& app() { return app_; }
    // Runs frames, then writes the last one to `png`.
    bool shoot(const std::string& png, int frames = 1) {
        director_->stepFrames(frames);
        return backend_->saveScreenshot(png);
    }

  private:
    RecordingApp app_;
    engine::Sdl2Backend* backend_ = nullptr;
    std::unique_ptr<engine::Director> director_;
    engine::Scene* scene_ = nullptr;
    bool opened_ = false;
};

}  // namespace sdl2_test

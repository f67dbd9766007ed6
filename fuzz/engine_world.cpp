/*
 * Builds the engine once, on first use, and hands the same world to each caller. Setup runs in a
 * fixed order: scratch folder, log sink, search paths, director, sheets, then a running scene that
 * has been stepped one frame.
 */
#include "engine_world.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine/headless_backend.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace trelline::fuzz {
namespace {

std::filesystem::path makeScratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trelline-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return buffer.data();
}

EngineWorld* makeWorld() {
    auto* world = new EngineWorld;
    world->scratch = makeScratch();
    // The handler has no captures, as atexit requires, and gets the folder through engineWorld().
    // Errors are ignored because nothing can act on them at exit.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(engineWorld().scratch, ignored);
    });
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(TRELLINE_FUZZ_RESOURCES);
    files->setSearchPaths({world->scratch.string(), "res", "data", "contact"});
    // Kept for the whole run: a fuzzer never ends, and a replay ends with the process.
    world->director = new engine::Director(std::make_unique<engine::HeadlessBackend>());
    for (const char* sheet : {"chalk_GamePlay.plist", "chalk_MainMenu.plist",
                              "chalk_MainMenuScene.plist", "chalk_PauseMenu.plist"})
        world->director->getSpriteFrameCache().addSheet(sheet);
    world->scene = engine::Scene::create();
    world->director->runWithScene(world->scene);
    world->director->stepFrames(1);
    return world;
}

}  // namespace

EngineWorld& engineWorld() {
    // The world is never deleted, so the exit handler can still use it.
    static EngineWorld* world = makeWorld();
    return *world;
}

}  // namespace trelline::fuzz

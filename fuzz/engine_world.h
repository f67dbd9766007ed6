#pragma once
// The engine as the engine harnesses find it: a director on the headless backend, the game's
// resources on the search path with a scratch folder of the harness's own in front, the game's
// sprite sheets loaded, and the engine's log lines dropped. Made once per process.
#include <filesystem>

#include "engine/director.h"
#include "engine/scene.h"

namespace trelline::fuzz {

struct EngineWorld {
    std::filesystem::path scratch;  // an empty folder of this process, removed at exit
    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;  // running; harnesses add to it and take away again
};

EngineWorld& engineWorld();

}  // namespace trelline::fuzz

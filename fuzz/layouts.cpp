// A layout file built into a node tree: a tree or nothing, never a crash. A tree keeps to the
// documented nesting limit, and is drawn for one frame on the running scene before it goes.
#include <string>

#include "engine/layout_loader.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine_world.h"
#include "harness.h"

namespace trelline::fuzz {
namespace {

// The game's layouts name their root classes; a plain reader stands in for the game's own.
bool registerRootReaders() {
    static engine::NodeReader plain;
    for (const char* name : {"GameSceneReader", "GameExitPopUpReader", "MultiplayerExitPopUpReader",
                             "PauseMenuReader", "PanelReader"})
        engine::LayoutLoader::getInstance()->registerReader(name, [] { return &plain; });
    return true;
}

// Levels of nodes below and including `node`.
int depthOf(const engine::Node& node) {
    int deepest = 0;
    for (const engine::Node* child : node.getChildren()) {
        const int depth = depthOf(*child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + 1;
}

}  // namespace

void layouts(Input input) {
    EngineWorld& world = engineWorld();
    static const bool registered = registerRootReaders();
    require(registered, "the root readers are registered");
    engine::AutoreleasePool pool;
    const std::string json(reinterpret_cast<const char*>(input.data()), input.size());
    engine::Node* root =
        engine::LayoutLoader::getInstance()->loadLayoutFromString(json, "fuzzed.layout.json");
    if (root == nullptr) return;
    require(depthOf(*root) <= 65, "a layout tree keeps to 64 levels below its root");
    world.scene->addChild(root);
    world.director->stepFrames(1);
    root->removeFromParent();
}

}  // namespace trelline::fuzz

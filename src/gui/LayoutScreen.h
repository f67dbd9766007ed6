#pragma once
// What the layout-loaded screens share: a reader per screen class that lets the layout loader
// make the screen's own class for the layout's root, building a screen's scene from its layout,
// and the theme prefix of sheet and picture names.
#include <string>

#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace gui {

// The theme prefix for sheet and picture files: GUIIDs::THEME_NEON when the game state's theme is
// not chalk, GUIIDs::THEME_CHALK otherwise. Frame names inside a sheet never carry it.
std::string getThemePrefix();
[[nodiscard]] bool isChalkTheme();

// The reader of one screen class: a process-wide single instance, made on first use and kept
// until purge() (which the game never calls). Its node factory makes the screen with
// Screen::create() and applies the layout's properties to it.
template <class Screen>
class LayoutScreenReader : public engine::NodeReader {
  public:
    static LayoutScreenReader* getInstance() {
        if (instance == nullptr) instance = new LayoutScreenReader();
        return instance;
    }
    static void purge() {
        delete instance;
        instance = nullptr;
    }
    ~LayoutScreenReader() override = default;

    engine::Node* createNodeWithRecord(const engine::LayoutRecord& record) override {
        Screen* screen = Screen::create();
        if (screen != nullptr) setPropsWithRecord(screen, record);
        return screen;
    }

  private:
    LayoutScreenReader() = default;
    inline static LayoutScreenReader* instance = nullptr;
};

// A new scene holding the tree of the layout `baseName`, whose root the loader makes through
// Screen's reader (registered again under baseName + "Reader" on every call). A layout that cannot
// be loaded leaves the scene empty, with the loader's log line saying why.
template <class Screen>
engine::Scene* createLayoutScene(const std::string& baseName) {
    engine::Scene* scene = engine::Scene::create();
    engine::LayoutLoader* loader = engine::LayoutLoader::getInstance();
    loader->registerReader(baseName + "Reader",
                           [] { return LayoutScreenReader<Screen>::getInstance(); });
    engine::Node* root = loader->loadLayout(baseName);
    if (root == nullptr) {
        engine::logError("LayoutScreen", "the screen " + baseName + " has no tree; shown empty");
        return scene;
    }
    scene->addChild(root);
    return scene;
}

// The screen object at the root of a scene made by createLayoutScene, or null.
template <class Screen>
Screen* layoutRootOf(engine::Node* scene) {
    if (scene == nullptr || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<Screen*>(scene->getChildren().front());
}

}  // namespace gui

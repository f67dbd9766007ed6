/*
 * Sets up the window and the first scene at launch, and stops and restarts the frame loop as the
 * application changes state.
 */
#include "demo_app.h"

#include "demo_scene.h"
#include "engine/director.h"
#include "engine/file_utils.h"

namespace demo {

bool DemoApp::onLaunched() {
    engine::Director* director = engine::Director::getInstance();
    // A view that already exists is kept.
    if (!director->hasView() && !director->createView({title_, 480, 800, 1.0f})) return false;
    director->setDesignResolution(480.0f, 800.0f, engine::FitPolicy::ShowAll);
    director->setDisplayStats(false);
    setAnimationInterval(1.0 / 60.0);
    // Must come before the scene is created, because its init loads files by bare name.
    engine::FileUtils::getInstance()->addSearchPath(TRELLINE_DEMO_ASSETS);
    DemoScene* scene = DemoScene::create();
    if (scene == nullptr) return false;
    director->runWithScene(scene);
    return true;
}

void DemoApp::onEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
}

void DemoApp::onEnterForeground() {
    engine::Director::getInstance()->startAnimation();
}

}  // namespace demo

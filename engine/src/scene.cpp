#include "engine/scene.h"

#include "engine/director.h"

namespace engine {

Scene* Scene::create() {
    auto* scene = new Scene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.0f, 0.0f});
    setContentSize(Director::exists() ? Director::getInstance()->getDesignSize()
                                      : Size{480.0f, 800.0f});
    return true;
}

}  // namespace engine

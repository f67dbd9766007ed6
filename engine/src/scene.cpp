/*
 * Makes a scene anchored at its origin corner and sized to the director's design size, or 480 x
 * 800 without a director.
 */
#include "engine/scene.h"

#include "engine/director.h"

namespace engine {

Scene* Scene::create() {
    return engine::create<Scene>();
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.0f, 0.0f});
    setContentSize(Director::exists() ? Director::getInstance()->getDesignSize()
                                      : Size{480.0f, 800.0f});
    return true;
}

}  // namespace engine

/*
 * Takes touches that reach its node and counts them, so that nothing behind it receives them. The
 * listener lives from onEnter to onExit, with the destructor as a second way out.
 */
#include "engine/touch_trap.h"

#include "engine/director.h"
#include "engine/events.h"

namespace engine {

TouchTrap::~TouchTrap() {
    unregister();
}

void TouchTrap::onEnter() {
    Node::onEnter();
    if (listener_ != nullptr) return;
    TouchListener* listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch*, Event*) {
        // A hidden node or ancestor lets the touch pass.
        for (const Node* node = this; node != nullptr; node = node->getParent()) {
            if (!node->isVisible()) return false;
        }
        ++taken_;
        return true;
    };
    // This reference keeps listener_ valid until unregister() releases it.
    listener->retain();
    listener_ = listener;
    Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(listener, this);
}

void TouchTrap::onExit() {
    unregister();
    Node::onExit();
}

void TouchTrap::unregister() {
    if (listener_ == nullptr) return;
    // The director may already be gone.
    if (Director::exists()) Director::getInstance()->getEventDispatcher().removeListener(listener_);
    listener_->release();
    listener_ = nullptr;
}

}  // namespace engine

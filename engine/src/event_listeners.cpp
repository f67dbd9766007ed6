#include "engine/events.h"

namespace engine {

TouchListener* TouchListener::create() {
    auto* listener = new TouchListener();
    listener->autorelease();
    return listener;
}

KeyListener* KeyListener::create() {
    auto* listener = new KeyListener();
    listener->autorelease();
    return listener;
}

CustomListener* CustomListener::create(const std::string& eventName,
                                       std::function<void(CustomEvent*)> callback) {
    auto* listener = new CustomListener(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

}  // namespace engine

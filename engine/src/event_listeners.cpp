/*
 * Factories that build each listener through the engine's shared `create` template; the custom one
 * copies its event name and moves its callback in.
 */
#include "engine/events.h"

namespace engine {

TouchListener* TouchListener::create() {
    return engine::create<TouchListener>();
}

KeyListener* KeyListener::create() {
    return engine::create<KeyListener>();
}

CustomListener* CustomListener::create(const std::string& eventName,
                                       std::function<void(CustomEvent*)> callback) {
    return engine::create<CustomListener>(std::string(eventName), std::move(callback));
}

}  // namespace engine

/*
 * Turns a screen's names and handlers into engine listeners in one fixed sequence: fill the lists,
 * create the listeners, register them against the owner. The owner is stored first because
 * registration binds each listener to it.
 */
#include "core/EventListenerManager.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"

namespace gui {

void EventListenerManager::initListeners(engine::Node* owner) {
    ownerNode = owner;
    initEventStrings();
    initEventHandlers();
    initEventListeners();
    initEventDispatcher();
}

void EventListenerManager::initEventListeners() {
    for (std::size_t i = 0; i < eventNames.size(); ++i) {
        // The size test comes first, so a shorter handler list is not indexed past its end; an
        // empty std::function counts as missing too.
        if (i >= eventHandlers.size() || !eventHandlers[i]) {
            engine::logError("EventListenerManager",
                             "no handler for event " + eventNames[i] + "; it is not listened to");
            continue;
        }
        listeners.push_back(engine::CustomListener::create(eventNames[i], eventHandlers[i]));
    }
}

void EventListenerManager::initEventDispatcher() {
    engine::EventDispatcher& dispatcher = engine::Director::getInstance()->getEventDispatcher();
    for (engine::CustomListener* listener : listeners) {
        // A second call registers only the listeners made since the first.
        if (!listener->isRegistered())
            dispatcher.addListenerWithSceneGraphPriority(listener, ownerNode);
    }
}

}  // namespace gui

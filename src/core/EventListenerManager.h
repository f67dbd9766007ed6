#pragma once
// Mix-in for screens that listen to named events.
//
// A screen fills eventNames and eventHandlers (handler i answers name i) in its two overrides and
// calls initListeners(this) when it enters the stage. The listeners are bound to the owner node:
// the engine calls them only while that node is on the running scene and drops them with the node,
// so nothing here ever unregisters them. The lists only grow.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class CustomEvent;
class CustomListener;
class Node;
}  // namespace engine

namespace gui {

class EventListenerManager {
  public:
    using Handler = std::function<void(engine::CustomEvent*)>;

    virtual ~EventListenerManager() = default;

    // Stores the owner, fills both lists, creates the listeners and registers them.
    void initListeners(engine::Node* owner);
    // One custom-event listener per name, in order. Names without a handler are logged and skipped.
    void initEventListeners();
    // Registers every listener not yet registered at scene-graph priority, bound to ownerNode.
    void initEventDispatcher();

  protected:
    virtual void initEventStrings() {}
    virtual void initEventHandlers() {}

    std::vector<Handler> eventHandlers;
    std::vector<std::string> eventNames;
    std::vector<engine::CustomListener*> listeners;
    engine::Node* ownerNode = nullptr;
};

}  // namespace gui

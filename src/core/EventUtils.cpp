/*
 * Builds the event on the stack, so it exists only until the synchronous dispatch returns.
 */
#include "core/EventUtils.h"

#include <utility>

#include "engine/director.h"
#include "engine/events.h"

namespace core::EventUtils {

void dispatchEvent(std::string name) {
    engine::CustomEvent event(std::move(name));
    engine::Director::getInstance()->getEventDispatcher().dispatchEvent(event);
}

}  // namespace core::EventUtils

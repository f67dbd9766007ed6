#pragma once
// Posting a named event without user data.
#include <string>

namespace core::EventUtils {

// Dispatches a custom event called `name` with null user data through the current director's
// dispatcher; every listener has run when this returns. Precondition: a director exists.
void dispatchEvent(std::string name);

}  // namespace core::EventUtils

#pragma once

#include "Common-cpp/inc/JString.h"

namespace ExitGames::Common {

// Something that can describe itself as text (for log lines).
class ToString {
  public:
    virtual ~ToString() = default;

    // Writes this object's description into retStr and returns retStr. withTypes asks for type
    // names beside the values where that makes sense.
    virtual JString& toString(JString& retStr, bool withTypes = false) const = 0;

    // The same description as a new string.
    [[nodiscard]] JString toString(bool withTypes = false) const {
        JString text;
        return toString(text, withTypes);
    }

  protected:
    ToString() = default;
    ToString(const ToString&) = default;
    ToString& operator=(const ToString&) = default;
};

}  // namespace ExitGames::Common

#pragma once

#include "Common-cpp/inc/JString.h"

namespace ExitGames::Common {

// Receives log entries from a Logger, from Base and from a Client. The level is one of
// DebugLevel's values, but any int may arrive and a sink should cope with it.
class BaseListener {
  public:
    virtual ~BaseListener() = default;
    virtual void debugReturn(int debugLevel, const JString& string) = 0;

  protected:
    BaseListener() = default;
    BaseListener(const BaseListener&) = default;
    BaseListener& operator=(const BaseListener&) = default;
};

}  // namespace ExitGames::Common

#pragma once

#include "Common-cpp/inc/BaseListener.h"
#include "Common-cpp/inc/DebugLevel.h"

namespace ExitGames::Common {

// The process-wide log destination of this library's value types (for example a ValueObject
// read from an Object of another type). Starts with no listener and level WARNINGS.
// The listener is not owned and must outlive its registration; calls happen on the thread that
// misused the value, so a sink registered here should be used from one thread.
class Base {
  public:
    static void setListener(BaseListener* listener);
    [[nodiscard]] static BaseListener* getListener();
    static void setDebugOutputLevel(int debugLevel);
    [[nodiscard]] static int getDebugOutputLevel();

    // Hands text to the listener when level passes the output level.
    static void report(int debugLevel, const JString& text);
};

}  // namespace ExitGames::Common

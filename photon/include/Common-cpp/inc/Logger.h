#pragma once

#include "Common-cpp/inc/BaseListener.h"
#include "Common-cpp/inc/DebugLevel.h"

namespace ExitGames::Common {

// Formats log entries and hands those that pass its level to its listener, synchronously, on the
// calling thread. Without a listener entries are dropped.
class Logger {
  public:
    explicit Logger(int debugLevel = DebugLevel::WARNINGS);

    // The listener is not owned and must outlive this logger (or be replaced first).
    void setListener(BaseListener& listener);
    void setDebugOutputLevel(int debugLevel);
    [[nodiscard]] int getDebugOutputLevel() const { return level_; }
    [[nodiscard]] bool isEnabled(int debugLevel) const;

    // printf-style entry: format and arguments as for swprintf ("%d", "%ls" for a wide string).
    // The text reaching the listener reads "LEVEL file:line function() message".
    void log(int debugLevel, const wchar_t* file, const wchar_t* function, int line,
             const wchar_t* format, ...) const;

  private:
    int level_;
    BaseListener* listener_ = nullptr;
};

}  // namespace ExitGames::Common

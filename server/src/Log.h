#pragma once

#include <mutex>
#include <string>

#include "trelline/server/Settings.h"

namespace trelline::server {

// Timestamped log lines to the configured sink, one at a time from any thread.
class Log {
  public:
    Log(LogSink sink, bool verbose);

    void line(const std::string& text);
    // Only with the verbose setting: per-connection and per-room lines.
    void detail(const std::string& text) {
        if (verbose_) line(text);
    }

  private:
    std::mutex mutex_;
    LogSink sink_;
    bool verbose_;
};

}  // namespace trelline::server

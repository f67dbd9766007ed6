#pragma once

#include <algorithm>
#include <chrono>

namespace trelline::server {

// Allows `rate` events per second on average and up to `burst` at once.
class TokenBucket {
  public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(double rate, double burst)
        : rate_(rate), burst_(burst), tokens_(burst), last_(Clock::now()) {}

    // Takes one token; false when none is left. `now` may lag the clock a little (a time taken
    // once per turn of an event loop): time never runs backwards for the bucket.
    bool take(Clock::time_point now = Clock::now()) {
        if (now < last_) now = last_;
        const double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

  private:
    double rate_;
    double burst_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace trelline::server

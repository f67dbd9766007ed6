/*
 * A list of samples behind one mutex, which each method holds for its whole run, so threads can
 * add while another asks for figures. Asking for a percentile sorts the stored list in place, so
 * arrival order is lost.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace load {

// Collects durations (microseconds) from many threads and answers percentiles.
class Latencies {
  public:
    void add(double micros) {
        std::lock_guard lock(mutex_);
        values_.push_back(micros);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
    }
    [[nodiscard]] std::size_t count() {
        std::lock_guard lock(mutex_);
        return values_.size();
    }
    // p in [0, 1]; 0 when nothing was measured.
    [[nodiscard]] double percentile(double p) {
        std::lock_guard lock(mutex_);
        if (values_.empty()) return 0;
        std::sort(values_.begin(), values_.end());
        // Nearest rank: 200 samples and p = 0.99 give 197.01 + 0.5, cut to index 197.
        const auto index =
            static_cast<std::size_t>(p * static_cast<double>(values_.size() - 1) + 0.5);
        return values_[std::min(index, values_.size() - 1)];
    }

  private:
    std::mutex mutex_;
    std::vector<double> values_;
};

}  // namespace load

#include "harness.h"

#include <cstdio>
#include <cstdlib>

namespace trelline::fuzz {

void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "fuzz harness: broken promise: %s\n", promise);
    std::abort();
}

}  // namespace trelline::fuzz

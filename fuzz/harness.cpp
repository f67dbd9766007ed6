/*
 * Remembers the current input's name and, when a promise fails, prints both and aborts, which a
 * fuzzer records as a crash.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace trelline::fuzz {
namespace {
std::string& inputName() {
    static std::string name;
    return name;
}
}  // namespace

void nameInput(std::string name) {
    inputName() = std::move(name);
}

void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "fuzz harness: broken promise: %s%s%s\n", promise,
                 inputName().empty() ? "" : ", input ", inputName().c_str());
    std::abort();
}

}  // namespace trelline::fuzz

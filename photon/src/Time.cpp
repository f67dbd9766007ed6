#include "Common-cpp/inc/Time.h"

#include <chrono>
#include <cstdint>

int getTimeUnix() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Keep the low 32 bits; the conversion to a signed value is modular since C++20.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

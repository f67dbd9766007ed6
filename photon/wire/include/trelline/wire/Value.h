#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace trelline::wire {

// One typed value as it travels: the alternative's index is its type tag on the wire, so a
// 32-bit and a 64-bit integer stay different values. Texts are UTF-8.
using Value = std::variant<std::monostate,  // 0 null
                           bool,            // 1
                           std::uint8_t,    // 2 byte
                           std::int16_t,    // 3 short
                           std::int32_t,    // 4 int
                           std::int64_t,    // 5 long
                           float,           // 6
                           double,          // 7
                           std::string>;    // 8 text

}  // namespace trelline::wire

#pragma once

#include <cstddef>

#include "Latencies.h"

namespace load {

// Round trips of one small binary frame to a plain WebSocket echo server on loopback, one at a
// time: the least any relay over this transport can cost. Fills `latencies` (microseconds).
void measureEchoFloor(std::size_t roundTrips, Latencies& latencies);

}  // namespace load

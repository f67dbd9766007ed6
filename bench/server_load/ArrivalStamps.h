#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

namespace load {

// When bytes reached a socket, by the kernel's own receive time stamps, so a measured latency
// ends where the data arrived and not where a busy simulated client got round to reading it.
// The stamps are on the wall clock (CLOCK_REALTIME); wallNowNs() reads the same clock.

// Asks the kernel to stamp what `fd` receives. False when it refuses (no stamps then).
bool enableArrivalStamps(int fd);

[[nodiscard]] std::int64_t wallNowNs();

struct Received {
    ssize_t bytes;           // as recv(2): -1 with errno set, 0 at the end of the stream
    std::int64_t arrivedNs;  // the newest segment read this time, 0 when it carried no stamp
};

// One non-blocking read into `into`. A read that takes several segments reports the last one's
// time, so a frame in an earlier segment is reported no sooner than it came.
Received receiveStamped(int fd, std::span<std::uint8_t> into);

}  // namespace load

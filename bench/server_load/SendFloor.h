#pragma once

#include <cstddef>

namespace load {

// What one small send to a loopback peer that is waiting for it costs the sending thread: the
// kernel's floor for handing one message to one client, which a relay cannot go below. Spread
// over `peers` connections read by `readerThreads` threads asleep in epoll_wait (as the load
// tool's own clients are), one send at a time with a pause after each, so every send wakes its
// reader. With cpu >= 0 the sending thread runs on that CPU only. Returns microseconds of thread
// CPU time per send (the clock's own cost taken off), or a negative number when the connections
// could not be made.
double measureSendFloor(std::size_t sends, std::size_t peers, std::size_t readerThreads, int cpu);

}  // namespace load

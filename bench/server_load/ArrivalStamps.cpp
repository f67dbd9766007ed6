/*
 * Wraps the Linux socket time-stamping interface. Stamping is first switched on for a descriptor;
 * each later read then pulls the kernel's receive time out of the control data that comes with the
 * bytes. Both that time and the current wall time pass through one conversion to nanoseconds, so
 * they can be subtracted from each other.
 */
#include "ArrivalStamps.h"

#include <linux/net_tstamp.h>
#include <sys/socket.h>
#include <time.h>

#include <cstring>

namespace load {

namespace {
// Folds both fields into one count: 2 s and 5 ns give 2'000'000'005.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

bool enableArrivalStamps(int fd) {
    // Software stamps, taken as the packet enters the receive path, reported with each read.
    const int flags = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    return setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) == 0;
}

std::int64_t wallNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

Received receiveStamped(int fd, std::span<std::uint8_t> into) {
    iovec buffer{into.data(), into.size()};
    // Aligned because the kernel writes cmsghdr records into it, and sized for the three timespecs
    // of one stamping record.
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    Received received{::recvmsg(fd, &message, MSG_DONTWAIT), 0};
    // On end of stream or an error, including EAGAIN when nothing is waiting, arrivedNs stays 0.
    if (received.bytes <= 0) return received;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        timespec stamps[3];  // software, (legacy), hardware: only the first is asked for
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMPING ||
            c->cmsg_len < CMSG_LEN(sizeof stamps)) {
            continue;
        }
        // Copied out because CMSG_DATA promises no alignment fit for a timespec.
        std::memcpy(stamps, CMSG_DATA(c), sizeof stamps);
        received.arrivedNs = nanoseconds(stamps[0]);
    }
    return received;
}

}  // namespace load

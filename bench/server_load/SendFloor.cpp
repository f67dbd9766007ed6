/*
 * Measures the CPU time one thread spends in send() for a small frame over loopback TCP. It builds
 * the connected pairs, spreads their reading ends over reader threads that sleep in epoll, then
 * sends to the peers in turn with a pause after each send. An eventfd registered with each epoll
 * set ends the readers, and the descriptors are closed once they have been joined.
 */
#include "SendFloor.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "ArrivalStamps.h"

namespace load {

namespace {

// CPU time of the calling thread only, so sleeping and the readers' work on their own threads are
// not counted.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A connected loopback pair: [0] the sending end, [1] the reading end. Both -1 on failure.
std::pair<int, int> loopbackPair(int listener, const sockaddr_in& address) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return {-1, -1};
    // Connecting before accepting works on one thread because the kernel completes the connection
    // in the listener's backlog.
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return {-1, -1};
    }
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (server < 0) {
        close(client);
        return {-1, -1};
    }
    const int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // As the simulated players' sockets do, so the kernel stamps these packets as it stamps the
    // relays the floor stands beside.
    enableArrivalStamps(client);
    // The accepted end sends, as a server would towards its clients.
    return {server, client};
}

}  // namespace

// Returns microseconds of CPU per send, or -1 when the sockets could not be set up. A negative cpu
// leaves the thread unpinned. The sends and the peers are both dealt out by a modulo, so peers and
// readerThreads must not be zero.
double measureSendFloor(std::size_t sends, std::size_t peers, std::size_t readerThreads, int cpu) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so bind picks a free one and getsockname writes it back into address
    // for the connects below.
    socklen_t length = sizeof address;
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1024) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) close(listener);
        return -1;
    }

    std::vector<int> senders;
    std::vector<int> epolls;
    const int stop = eventfd(0, EFD_CLOEXEC);
    for (std::size_t t = 0; t < readerThreads; ++t) {
        epolls.push_back(epoll_create1(EPOLL_CLOEXEC));
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = stop;
        epoll_ctl(epolls.back(), EPOLL_CTL_ADD, stop, &ev);
    }
    std::vector<int> readers;
    bool ok = stop >= 0;
    // The first pair that fails ends the set-up; the pairs made so far are still closed at the
    // end.
    for (std::size_t i = 0; i < peers && ok; ++i) {
        const auto [sending, reading] = loopbackPair(listener, address);
        ok = sending >= 0;
        if (!ok) break;
        senders.push_back(sending);
        readers.push_back(reading);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = reading;
        // Dealt out in turn: with 3 reader threads, peers 0, 3 and 6 share the first epoll set.
        epoll_ctl(epolls[i % readerThreads], EPOLL_CTL_ADD, reading, &ev);
    }
    // Accepted connections live on without their listener.
    close(listener);

    std::vector<std::thread> threads;
    for (int ep : epolls) {
        threads.emplace_back([ep, stop] {
            epoll_event events[64];
            char buffer[4096];
            for (;;) {
                const int n = epoll_wait(ep, events, 64, -1);
                // An interrupted wait gives -1, which skips this loop and waits again.
                for (int i = 0; i < n; ++i) {
                    // The eventfd is left unread, so it stays readable and a single write wakes
                    // every reader thread.
                    if (events[i].data.fd == stop) return;
                    [[maybe_unused]] const auto got =
                        recv(events[i].data.fd, buffer, sizeof buffer, 0);
                }
            }
        });
    }

    double perSend = -1;
    if (ok) {
        // The mask is saved and changed only after the reader threads have started; a new thread
        // inherits its creator's affinity, so pinning earlier would crowd them onto the same CPU.
        cpu_set_t before;
        CPU_ZERO(&before);
        pthread_getaffinity_np(pthread_self(), sizeof before, &before);
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(static_cast<unsigned>(cpu), &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        }
        // A relayed move as the server frames it: a 2-byte header and an 18-byte message.
        const std::uint8_t frame[20] = {0x82, 18, 0x96, 0x6b, 0x02, 0x01, 0xc3, 0x00, 0x92, 0x04};
        double clock = 0;
        double total = 0;
        for (std::size_t i = 0; i < sends; ++i) {
            // Two readings back to back give the cost of reading the clock, which the interval
            // around send() also contains. If b - a is 0.2 and c - b is 5.2, the send counts as
            // 5.0.
            const double a = threadCpuMicros();
            const double b = threadCpuMicros();
            // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE
            // that would end the process.
            send(senders[i % senders.size()], frame, sizeof frame, MSG_NOSIGNAL);
            const double c = threadCpuMicros();
            clock += b - a;
            total += c - b;
            // Long enough for the reader to take it and go back to sleep.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        perSend = (total - clock) / static_cast<double>(sends);
        // Gives the calling thread its earlier CPU mask back, so the pinning does not outlast the
        // measurement.
        if (cpu >= 0) pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto woke = write(stop, &one, sizeof one);
    // Joined before any descriptor is closed, since the readers use them until they return.
    for (auto& t : threads) t.join();
    for (int fd : senders) close(fd);
    for (int fd : readers) close(fd);
    for (int ep : epolls) close(ep);
    if (stop >= 0) close(stop);
    return perSend;
}

}  // namespace load

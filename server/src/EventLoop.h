#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace trelline::server {

using Clock = std::chrono::steady_clock;

// One thread's event loop for the connections that live on it: a level-triggered epoll set, tasks
// posted from any thread, a sweep of its members at a fixed interval (their timeouts), and writes
// put off to the end of the turn.
//
// A turn: wait for readiness (or the next sweep), handle every ready descriptor, run the posted
// tasks, sweep when due, then flush every connection that got something to send during the turn,
// so all frames queued for one connection in a turn leave in one write. Members released during a
// turn stay alive until its end: a descriptor made ready in the same wait may still name them.
class EventLoop {
  public:
    // What the loop drives. Called on the loop's thread only.
    class Member {
      public:
        virtual void onReady(std::uint32_t events) = 0;  // epoll events of its descriptor
        virtual void onSweep(Clock::time_point now) = 0;

      protected:
        ~Member() = default;
    };
    // Something with queued output, flushed at the end of the turn of the loop that queued it.
    class Flushable {
      public:
        virtual void flush() = 0;

      protected:
        ~Flushable() = default;
    };

    explicit EventLoop(std::chrono::milliseconds sweepInterval);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs turns until stop(); on the thread that owns the loop.
    void run();
    // Any thread. The loop finishes its turn and returns from run().
    void stop();
    // Any thread. Runs `task` on the loop's thread in its next turn, in the order posted.
    void post(std::function<void()> task);

    // Any thread: the epoll interest of a descriptor; `member` receives its events. False (errno
    // set) when epoll refuses.
    bool watch(int fd, Member* member, std::uint32_t events);
    void rewatch(int fd, Member* member, std::uint32_t events);
    void unwatch(int fd);

    // Loop thread: keeps `member` alive and swept until release().
    void adopt(std::shared_ptr<Member> member);
    void release(Member* member);
    // Loop thread: runs `task` at every sweep, after the members.
    void everySweep(std::function<void(Clock::time_point)> task);
    // Loop thread: flush `target` at the end of this turn.
    void flushAtEndOfTurn(std::shared_ptr<Flushable> target);

    // When the current turn began; on the loop's thread.
    [[nodiscard]] Clock::time_point now() const { return now_; }
    // The loop running on the calling thread, or nullptr.
    static EventLoop* current();

  private:
    void runPosted();
    void sweep();
    void flushAll();
    void dropReleased();

    const std::chrono::milliseconds sweepInterval_;
    int epoll_ = -1;
    int wake_ = -1;  // eventfd: posted tasks and stop() interrupt the wait
    bool stopping_ = false;
    Clock::time_point now_;
    Clock::time_point nextSweep_;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;  // under postMutex_
    bool stopRequested_ = false;                 // under postMutex_
    std::vector<std::function<void()>> running_;

    std::unordered_map<Member*, std::shared_ptr<Member>> members_;
    std::vector<Member*> released_;
    std::vector<std::shared_ptr<Member>> graveyard_;  // kept until the end of the turn
    std::vector<std::function<void(Clock::time_point)>> sweepTasks_;
    std::vector<std::shared_ptr<Flushable>> toFlush_;
    std::vector<std::shared_ptr<Flushable>> flushing_;
};

}  // namespace trelline::server

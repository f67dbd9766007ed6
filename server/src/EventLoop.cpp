/*
 * Drives one thread's connections from an epoll set. run() repeats a turn: wait, hand each ready
 * descriptor to its member, run posted tasks, sweep when due, flush, then drop released members.
 * Other threads reach the loop through post() and stop(), which change state under postMutex_ and
 * write to an eventfd to end the wait. Members, flush targets and the release list have no lock,
 * so only the loop's thread may touch them.
 */
#include "EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace trelline::server {

namespace {
thread_local EventLoop* currentLoop = nullptr;
constexpr int kEventsPerWait = 256;
}  // namespace

EventLoop::EventLoop(std::chrono::milliseconds sweepInterval)
    : sweepInterval_(sweepInterval),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epoll_ < 0 || wake_ < 0)
        throw std::runtime_error(std::string("cannot make an event loop: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up descriptor
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0)
        throw std::runtime_error(std::string("cannot make an event loop: ") + std::strerror(errno));
}

// Clearing the members before closing epoll_ matters: a destructor that calls unwatch() still
// needs a valid epoll descriptor.
EventLoop::~EventLoop() {
    // Members first: they may still unwatch their descriptors.
    toFlush_.clear();
    flushing_.clear();
    graveyard_.clear();
    members_.clear();
    close(wake_);
    close(epoll_);
}

EventLoop* EventLoop::current() {
    return currentLoop;
}

void EventLoop::run() {
    currentLoop = this;
    now_ = Clock::now();
    nextSweep_ = now_ + sweepInterval_;
    epoll_event events[kEventsPerWait];
    while (!stopping_) {
        // Rounding up keeps the loop from spinning just before a sweep: 0.4 ms left gives a
        // timeout of 1, where truncation would give 0. An overdue sweep is set to 0, because
        // epoll_wait takes a negative timeout as "wait forever".
        const auto untilSweep =
            std::chrono::ceil<std::chrono::milliseconds>(nextSweep_ - Clock::now()).count();
        const int timeout = untilSweep < 0 ? 0 : static_cast<int>(untilSweep);
        const int n = epoll_wait(epoll_, events, kEventsPerWait, timeout);
        now_ = Clock::now();
        // A failed wait returns -1, so this loop is skipped and the rest of the turn still runs.
        for (int i = 0; i < n; ++i) {
            if (events[i].data.ptr == nullptr) {
                std::uint64_t count = 0;
                // Reading resets the eventfd counter to zero; left unread, the level-triggered set
                // would report it in every wait.
                [[maybe_unused]] const auto ignored = read(wake_, &count, sizeof count);
                continue;
            }
            static_cast<Member*>(events[i].data.ptr)->onReady(events[i].events);
        }
        runPosted();
        if (now_ >= nextSweep_) sweep();
        flushAll();
        dropReleased();
    }
    currentLoop = nullptr;
}

void EventLoop::stop() {
    std::lock_guard lock(postMutex_);
    stopRequested_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = write(wake_, &one, sizeof one);
}

void EventLoop::post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(postMutex_);
        // Only the first task in an empty queue writes to the eventfd. Later ones are covered by
        // that wake-up, as runPosted() takes the whole queue at once.
        wake = posted_.empty();
        posted_.push_back(std::move(task));
    }
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = write(wake_, &one, sizeof one);
    }
}

void EventLoop::runPosted() {
    {
        std::lock_guard lock(postMutex_);
        // The tasks run outside the lock, so a task may itself call post(). What it posts lands in
        // the emptied queue and runs in the next turn.
        running_.swap(posted_);
        // Copied under the lock so that run() can test stopping_ without one.
        stopping_ = stopRequested_;
    }
    for (auto& task : running_) task();
    running_.clear();
}

bool EventLoop::watch(int fd, Member* member, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = member;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0;
}

void EventLoop::rewatch(int fd, Member* member, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = member;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev);
}

void EventLoop::unwatch(int fd) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void EventLoop::adopt(std::shared_ptr<Member> member) {
    Member* key = member.get();
    members_.emplace(key, std::move(member));
}

void EventLoop::release(Member* member) {
    released_.push_back(member);
}

void EventLoop::everySweep(std::function<void(Clock::time_point)> task) {
    sweepTasks_.push_back(std::move(task));
}

void EventLoop::flushAtEndOfTurn(std::shared_ptr<Flushable> target) {
    toFlush_.push_back(std::move(target));
}

void EventLoop::sweep() {
    nextSweep_ = now_ + sweepInterval_;
    for (auto& [key, member] : members_) member->onSweep(now_);
    for (auto& task : sweepTasks_) task(now_);
}

void EventLoop::flushAll() {
    // Flushing queues nothing new, but stay safe if it ever does: flush until nothing is left.
    while (!toFlush_.empty()) {
        flushing_.swap(toFlush_);
        for (auto& target : flushing_) target->flush();
        flushing_.clear();
    }
}

void EventLoop::dropReleased() {
    for (Member* member : released_) {
        auto it = members_.find(member);
        // A member released twice in a turn is no longer found the second time and is skipped.
        if (it == members_.end()) continue;
        graveyard_.push_back(std::move(it->second));
        members_.erase(it);
    }
    released_.clear();
    graveyard_.clear();  // the end of the turn: nothing of this turn names them any more
}

}  // namespace trelline::server

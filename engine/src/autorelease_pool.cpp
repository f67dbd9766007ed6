#include <algorithm>

#include "engine/ref.h"

namespace engine {
namespace {

// The innermost live pool of this thread. Pools link outwards through `outer_`.
thread_local AutoreleasePool* innermost = nullptr;

}  // namespace

AutoreleasePool::AutoreleasePool() : outer_(innermost) {
    innermost = this;
}

AutoreleasePool::~AutoreleasePool() {
    // Objects released here may autorelease others into this same pool; drain until it stays empty.
    while (!objects_.empty()) drain();
    if (innermost == this) {
        innermost = outer_;
        return;
    }
    // Destroyed out of order (an outer pool first): unlink it from the chain.
    for (AutoreleasePool* pool = innermost; pool != nullptr; pool = pool->outer_) {
        if (pool->outer_ == this) {
            pool->outer_ = outer_;
            break;
        }
    }
}

void AutoreleasePool::add(Ref* object) {
    if (object != nullptr) objects_.push_back(object);
}

void AutoreleasePool::drain() {
    std::vector<Ref*> held;
    held.swap(objects_);
    for (Ref* object : held) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool& AutoreleasePool::current() {
    if (innermost == nullptr) {
        // Objects created before any director exists land in a pool that lives as long as the
        // thread.
        thread_local AutoreleasePool fallback;
        if (innermost == nullptr)
            return fallback;  // only when `fallback` was made earlier and unlinked
    }
    return *innermost;
}

}  // namespace engine

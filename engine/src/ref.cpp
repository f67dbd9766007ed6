/*
 * Keeps a reference count inside the object: the release that brings it to zero deletes it, so it
 * must live on the heap.
 */
#include "engine/ref.h"

#include "engine/log.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    ++references_;
}

void Ref::release() {
    if (references_ == 0) {
        logError("Ref", "release() on an object with no reference left");
        return;
    }
    if (--references_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

}  // namespace engine

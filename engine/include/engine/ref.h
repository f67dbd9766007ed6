#pragma once
// Reference counting for engine objects.
//
// Contract: an object made by a `create()` starts with one reference owned by the autorelease pool;
// the pool drops it when it is drained at the end of the frame, so an object nobody retained by
// then is destroyed. A parent node retains its children; a running action is retained by the action
// manager.
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object deletes itself when none is left.
    void release();
    // Hands one reference to the current autorelease pool. Returns this.
    Ref* autorelease();
    [[nodiscard]] std::uint32_t referenceCount() const { return references_; }

  protected:
    Ref() = default;

  private:
    std::uint32_t references_ = 1;
};

// Holds references handed over by `autorelease()` until `drain()`. The director drains its pool
// once per frame.
class AutoreleasePool {
  public:
    AutoreleasePool();
    ~AutoreleasePool();  // drains
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void add(Ref* object);
    // Releases every held reference once. Objects autoreleased during the drain wait for the next
    // one.
    void drain();
    [[nodiscard]] bool contains(const Ref* object) const;
    [[nodiscard]] std::size_t size() const { return objects_.size(); }

    // The pool `autorelease()` uses: the innermost pool alive (pools nest like scopes).
    static AutoreleasePool& current();

  private:
    std::vector<Ref*> objects_;
    AutoreleasePool* outer_ = nullptr;
};

// An owning handle that retains on copy and releases on destruction, for code outside the node
// tree.
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* object)
        : object_(object) {  // NOLINT(google-explicit-constructor): retains like a copy
        if (object_ != nullptr) object_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() {
        if (object_ != nullptr) object_->release();
    }
    [[nodiscard]] T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

}  // namespace engine

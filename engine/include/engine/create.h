#pragma once
// The one way engine objects are made: construct, run the second step `init()` (for classes that
// have one), hand the object to the autorelease pool. A class with a protected constructor
// befriends `engine::Creator`.
//
//   class MyNode : public engine::Node {
//     public:
//       static MyNode* create() { return engine::create<MyNode>(); }
//     protected:
//       MyNode() = default;
//       friend struct engine::Creator;
//   };
#include <utility>

namespace engine {

struct Creator {
    // The new object under autorelease, or null when its `init()` returned false (the object is
    // then destroyed).
    template <class T, class... Args>
    static T* create(Args&&... args) {
        T* object = new T(std::forward<Args>(args)...);
        if constexpr (requires { object->init(); }) {
            if (!object->init()) {
                object->release();
                return nullptr;
            }
        }
        object->autorelease();
        return object;
    }
};

template <class T, class... Args>
T* create(Args&&... args) {
    return Creator::create<T>(std::forward<Args>(args)...);
}

}  // namespace engine

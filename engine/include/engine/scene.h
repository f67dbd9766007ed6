#pragma once
// The root of a tree that the director shows. Its content size is the design size.
#include "engine/node.h"

namespace engine {

class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;

  protected:
    Scene() = default;
    friend struct engine::Creator;
};

}  // namespace engine

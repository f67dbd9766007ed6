#pragma once
// A retained copy of a node's children, for walks during which hooks may change the tree.
#include <vector>

#include "engine/node.h"

namespace engine {

class ChildSnapshot {
  public:
    explicit ChildSnapshot(const Node& node) : children_(node.getChildren()) {
        for (Node* child : children_) child->retain();
    }
    ~ChildSnapshot() {
        for (Node* child : children_) child->release();
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    [[nodiscard]] auto begin() const { return children_.begin(); }
    [[nodiscard]] auto end() const { return children_.end(); }

  private:
    std::vector<Node*> children_;
};

}  // namespace engine

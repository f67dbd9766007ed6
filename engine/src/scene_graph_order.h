#pragma once
// Drawing order over whole trees, hidden nodes included: the basis of scene-graph priority.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/node.h"

namespace engine {

// Position of every node under the given roots in drawing order (0 is drawn first, so the highest
// number is the front-most node). Each root's tree follows the previous one's.
std::unordered_map<const Node*, std::size_t> drawingOrder(const std::vector<const Node*>& roots);

}  // namespace engine

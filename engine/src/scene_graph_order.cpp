/*
 * Numbers nodes depth first as they are drawn: children with negative z order, then the node
 * itself, then its other children.
 */
#include "scene_graph_order.h"

#include <algorithm>

namespace engine {
namespace {

void number(const Node& node, std::unordered_map<const Node*, std::size_t>& order) {
    const std::vector<Node*> children = node.sortedChildren();
    auto child = children.begin();
    for (; child != children.end() && (*child)->getLocalZOrder() < 0; ++child)
        number(**child, order);
    // With children at z -1 and 2, they get 0 and 2 and the node gets 1.
    order.emplace(&node, order.size());
    for (; child != children.end(); ++child) number(**child, order);
}

}  // namespace

std::unordered_map<const Node*, std::size_t> drawingOrder(const std::vector<const Node*>& roots) {
    std::unordered_map<const Node*, std::size_t> order;
    for (const Node* root : roots) {
        // A root already numbered inside an earlier tree keeps that number.
        if (!order.contains(root)) number(*root, order);
    }
    return order;
}

}  // namespace engine

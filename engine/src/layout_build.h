#pragma once
// Internals shared by the layout loader and the default node reader: the parsed record and the load
// that is under way.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/layout_loader.h"

namespace engine {

struct LayoutRecord::Data {
    const nlohmann::json* json;  // an object, checked against the format before anything is built
    std::string path;            // where the record sits, for messages: "root/children[2]"
};

namespace detail {

// Makes the node of `record` through the reader of its custom class or type, within the load under
// way. Null when the reader fails; the load then fails with that problem.
Node* buildLayoutNode(const LayoutRecord& record);
// Keeps the callback names of `record` to be bound once the whole tree exists (the handlers come
// from the root, which a reader may still be filling).
void noteLayoutCallbacks(Node* node, const LayoutRecord& record);

// Checks a parsed layout against the format before anything is built. Empty when it is fine, else
// the first problem found.
std::string checkLayoutDocument(const nlohmann::json& document,
                                const std::function<bool(const std::string&)>& hasReader);

}  // namespace detail
}  // namespace engine

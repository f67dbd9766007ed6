// Property-list dictionaries of texts (the game's text tables).
#include "engine/file_utils.h"
#include "engine/property_list.h"

namespace engine::plist {

std::optional<std::map<std::string, std::string>> readStringDictionary(const std::string& fullPath,
                                                                       std::string* error) {
    // Collected locally because `error` may be null.
    std::string problem;
    const std::optional<Value> root = readFile(fullPath, problem);
    if (!root) {
        if (error != nullptr) *error = problem;
        return std::nullopt;
    }
    if (!root->isDictionary()) {
        if (error != nullptr)
            *error = "'" + fullPath + "' does not hold a dictionary at its top level";
        return std::nullopt;
    }
    // A dictionary without texts gives an empty map, which callers can tell from the empty
    // optional of a failure.
    std::map<std::string, std::string> entries;
    for (const Entry& entry : root->entries) {
        // Values of other kinds are skipped without an error. For a repeated key emplace keeps the
        // first text.
        if (entry.value.kind == Value::Kind::String) entries.emplace(entry.key, entry.value.text);
    }
    return entries;
}

}  // namespace engine::plist

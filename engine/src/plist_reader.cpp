// Property-list dictionaries of texts (the game's text tables), read through libplist.
#include "engine/file_utils.h"
#include "plist_document.h"

#include <cstdint>
#include <cstdlib>

namespace engine::plist {

// Entries whose value is not a string are skipped without an error, so a dictionary of mixed types
// still yields its texts. An empty result means the file could not be read or its root is not a
// dictionary; an empty dictionary gives an empty map.
std::optional<std::map<std::string, std::string>> readStringDictionary(const std::string& fullPath,
                                                                       std::string* error) {
    std::string problem;
    std::optional<detail::PlistDocument> document = detail::PlistDocument::read(fullPath, problem);
    if (!document) {
        if (error != nullptr) *error = problem;
        return std::nullopt;
    }
    plist_t root = document->root();
    if (plist_get_node_type(root) != PLIST_DICT) {
        if (error != nullptr)
            *error = "'" + fullPath + "' does not hold a dictionary at its top level";
        return std::nullopt;
    }
    std::map<std::string, std::string> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, iterator, &key, &value);
        // A null value marks the end of the dictionary, so this is the loop's only way out.
        if (value == nullptr) {
            std::free(key);
            break;
        }
        if (key != nullptr && plist_get_node_type(value) == PLIST_STRING) {
            std::uint64_t length = 0;
            // The pointer belongs to the node, so the text is copied before `document` frees the
            // tree.
            const char* text = plist_get_string_ptr(value, &length);
            entries.emplace(key, text == nullptr
                                     ? std::string()
                                     : std::string(text, static_cast<std::size_t>(length)));
        }
        std::free(key);
    }
    // libplist allocates the iterator and leaves freeing it to the caller.
    std::free(iterator);
    return entries;
}

}  // namespace engine::plist

/*
 * Keeps key/value pairs in a flat list searched front to back with Object's ==, so putting a known
 * key replaces its value in place and a new key goes to the end.
 */
#include "Common-cpp/inc/Hashtable.h"

namespace ExitGames::Common {

void Hashtable::putObject(const Object& key, const Object& value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

// Null means the key is absent; otherwise the pointer refers to the table's own entry, not a copy.
const Object* Hashtable::getValue(const Object& key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

JString& Hashtable::toString(JString& retStr, bool withTypes) const {
    retStr = L"{";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        if (!first) retStr += L", ";
        first = false;
        retStr += key.toString(withTypes) + L"=" + value.toString(withTypes);
    }
    retStr += L"}";
    return retStr;
}

}  // namespace ExitGames::Common

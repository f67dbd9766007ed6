#pragma once

#include <utility>
#include <vector>

#include "Common-cpp/inc/Object.h"
#include "Common-cpp/inc/ToString.h"
#include "Common-cpp/inc/ValueObject.h"

namespace ExitGames::Common {

// Key-value pairs with typed keys and values, in insertion order; putting an existing key
// replaces its value. This layer exchanges no properties with the server, so a Hashtable only
// appears empty in room results and as the "no required properties" argument of a random join.
class Hashtable : public ToString {
  public:
    Hashtable() = default;

    template <typename K, typename V>
    void put(const K& key, const V& value) {
        putObject(ValueObject<K>(key), ValueObject<V>(value));
    }
    void putObject(const Object& key, const Object& value);

    // The value stored under key, or nullptr.
    [[nodiscard]] const Object* getValue(const Object& key) const;
    template <typename K>
    [[nodiscard]] const Object* getValue(const K& key) const {
        return getValue(static_cast<const Object&>(ValueObject<K>(key)));
    }
    [[nodiscard]] bool contains(const Object& key) const { return getValue(key) != nullptr; }
    [[nodiscard]] unsigned int getSize() const {
        return static_cast<unsigned int>(entries_.size());
    }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }

    using ToString::toString;
    // "{key=value, ...}"; an empty table gives "{}".
    JString& toString(JString& retStr, bool withTypes = false) const override;

  private:
    std::vector<std::pair<Object, Object>> entries_;
};

}  // namespace ExitGames::Common

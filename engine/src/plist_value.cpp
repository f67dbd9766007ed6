// Looking up entries of a property-list dictionary.
#include <cmath>
#include <limits>

#include "engine/property_list.h"

namespace engine::plist {

// Searches in file order, so the first of several equal keys wins. The pointer leads into this
// value's own entries and holds only while they stay unchanged.
const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Dictionary) return nullptr;
    for (const Entry& entry : entries) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

// A missing key and a value of another kind look the same to the caller; an empty text is still
// returned as a text.
std::optional<std::string> stringEntry(const Value& dictionary, std::string_view key) {
    const Value* value = dictionary.find(key);
    if (value == nullptr || value->kind != Value::Kind::String) return std::nullopt;
    return value->text;
}

std::optional<long long> wholeNumberEntry(const Value& dictionary, std::string_view key) {
    const Value* value = dictionary.find(key);
    if (value == nullptr) return std::nullopt;
    switch (value->kind) {
        case Value::Kind::Integer:
            return static_cast<long long>(value->integer);
        case Value::Kind::Real: {
            const double real = value->real;
            // Takes 3.0 as 3 but refuses 2.5, infinities, NaN and magnitudes above the largest
            // int, which also keeps the cast below in range.
            if (!std::isfinite(real) || std::trunc(real) != real ||
                std::fabs(real) > static_cast<double>(std::numeric_limits<int>::max())) {
                return std::nullopt;
            }
            return static_cast<long long>(real);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace engine::plist

/*
 * Converts values between the client's Object and the wire format's Value. The active alternative
 * passes through as it is, except text, which is a JString on one side and UTF-8 in a std::string
 * on the other.
 */
#include "ValueConversion.h"

#include <type_traits>

namespace ExitGames::LoadBalancing::detail {

// Stops the build when an alternative is added to one variant only; it compares counts, not types
// or their order.
static_assert(std::variant_size_v<Common::Object::Storage> ==
              std::variant_size_v<trelline::wire::Value>);

trelline::wire::Value toWire(const Common::Object& object) {
    return std::visit(
        [](const auto& v) -> trelline::wire::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Common::JString>)
                return v.UTF8Representation();
            else
                return v;
        },
        object.storage());
}

Common::Object fromWire(const trelline::wire::Value& value) {
    return std::visit(
        [](const auto& v) -> Common::Object {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return Common::Object(
                    Common::Object::Storage(Common::JString(std::string_view(v))));
            else
                return Common::Object(Common::Object::Storage(v));
        },
        value);
}

}  // namespace ExitGames::LoadBalancing::detail

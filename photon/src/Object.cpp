/*
 * Prints the value held in an object's variant as text, with the conversion picked at compile time
 * for each alternative, and can append the type's name: an int 5 becomes "5 (int)".
 */
#include "Common-cpp/inc/Object.h"

#include <string>
#include <type_traits>

namespace ExitGames::Common {

JString& Object::toString(JString& retStr, bool withTypes) const {
    // Indexed by value_.index(), so the names must stay in the order of the variant's
    // alternatives; a new alternative needs its name at the same position.
    static constexpr const wchar_t* kTypeNames[] = {L"null", L"bool",  L"byte",   L"short", L"int",
                                                    L"long", L"float", L"double", L"text"};
    retStr = std::visit(
        [](const auto& v) -> JString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return JString(L"null");
            else if constexpr (std::is_same_v<T, bool>)
                return JString(v ? L"true" : L"false");
            else if constexpr (std::is_same_v<T, JString>)
                return v;
            else if constexpr (std::is_floating_point_v<T>)
                return JString(std::to_wstring(v));
            else
                return JString(std::to_wstring(static_cast<long long>(v)));
        },
        value_);
    if (withTypes) retStr += JString(L" (") + kTypeNames[value_.index()] + L")";
    return retStr;
}

}  // namespace ExitGames::Common

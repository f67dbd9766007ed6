#pragma once

#include <cstdint>
#include <variant>

#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/ToString.h"
#include "Common-cpp/inc/Types.h"

namespace ExitGames::Common {

// The type of the value an Object holds. The width is part of the type: an INTEGER (32-bit) and
// a LONG (64-bit) holding the same number are different values, on the wire as well.
namespace TypeCode {
enum TypeCode : nByte {
    EG_NULL = 0,
    BOOLEAN = 1,
    BYTE = 2,     // unsigned 8-bit
    SHORT = 3,    // signed 16-bit
    INTEGER = 4,  // signed 32-bit
    LONG = 5,     // signed 64-bit
    FLOAT = 6,
    DOUBLE = 7,
    STRING = 8,
};
}  // namespace TypeCode

// A typed value of one of the kinds above, or null. Event content travels as an Object; read it
// through ValueObject<T>. Objects are plain values: copying copies the value.
class Object : public ToString {
  public:
    Object() = default;

    [[nodiscard]] nByte getType() const { return static_cast<nByte>(value_.index()); }
    [[nodiscard]] bool isNull() const { return getType() == TypeCode::EG_NULL; }

    using ToString::toString;
    // withTypes appends the type in parentheses: "4 (int)".
    JString& toString(JString& retStr, bool withTypes = false) const override;

    friend bool operator==(const Object& a, const Object& b) { return a.value_ == b.value_; }

    // The stored alternatives, indexed by TypeCode.
    using Storage = std::variant<std::monostate, bool, nByte, std::int16_t, std::int32_t,
                                 std::int64_t, float, double, JString>;
    [[nodiscard]] const Storage& storage() const { return value_; }
    explicit Object(Storage value) : value_(std::move(value)) {}

  private:
    Storage value_;
};

}  // namespace ExitGames::Common

#pragma once

#include <cstdint>
#include <type_traits>

#include "Common-cpp/inc/Base.h"
#include "Common-cpp/inc/Object.h"

namespace ExitGames::Common {

namespace detail {
// Maps a C++ type onto the Object alternative that carries it. Both 64-bit integer spellings
// (long and long long) map to LONG so std::int64_t works whatever it is defined as.
template <typename T>
struct TypeOf;
template <>
struct TypeOf<bool> {
    using Stored = bool;
    static constexpr nByte code = TypeCode::BOOLEAN;
};
template <>
struct TypeOf<nByte> {
    using Stored = nByte;
    static constexpr nByte code = TypeCode::BYTE;
};
template <>
struct TypeOf<short> {
    using Stored = std::int16_t;
    static constexpr nByte code = TypeCode::SHORT;
};
template <>
struct TypeOf<int> {
    using Stored = std::int32_t;
    static constexpr nByte code = TypeCode::INTEGER;
};
// long is 64 bits on the desktop's LP64 platforms (where std::int64_t is long) but 32 bits on
// wasm (where it is long long): there long is not transportable, rather than read back cut short.
template <typename T>
requires(std::is_same_v<T, long> && sizeof(long) == sizeof(std::int64_t)) struct TypeOf<T> {
    using Stored = std::int64_t;
    static constexpr nByte code = TypeCode::LONG;
};
template <>
struct TypeOf<long long> {
    using Stored = std::int64_t;
    static constexpr nByte code = TypeCode::LONG;
};
template <>
struct TypeOf<float> {
    using Stored = float;
    static constexpr nByte code = TypeCode::FLOAT;
};
template <>
struct TypeOf<double> {
    using Stored = double;
    static constexpr nByte code = TypeCode::DOUBLE;
};
template <>
struct TypeOf<JString> {
    using Stored = JString;
    static constexpr nByte code = TypeCode::STRING;
};

template <typename T>
concept Transportable = requires {
    TypeOf<T>::code;
};

void reportTypeMismatch(nByte wanted, nByte found);
}  // namespace detail

// An Object known to hold a T. Built from a T it holds that value; built from an Object of
// another type (or null) it holds nothing, getDataCopy() returns T{} and the mismatch is reported
// once through Base's listener at level ERRORS.
template <typename T>
requires detail::Transportable<T>
class ValueObject : public Object {
    using Traits = detail::TypeOf<T>;

  public:
    ValueObject(const T& data)  // NOLINT(google-explicit-constructor): a T is a valid ValueObject
        : Object(Storage(std::in_place_index<Traits::code>,
                         static_cast<typename Traits::Stored>(data))) {}

    explicit ValueObject(const Object& object) : Object(adopt(object)) {}

    [[nodiscard]] T getDataCopy() const {
        if (getType() != Traits::code) return T{};
        return static_cast<T>(std::get<Traits::code>(storage()));
    }
    // The address of the held value, or nullptr when this object holds nothing.
    [[nodiscard]] const typename Traits::Stored* getDataAddress() const {
        return getType() == Traits::code ? &std::get<Traits::code>(storage()) : nullptr;
    }

  private:
    static Object adopt(const Object& object) {
        if (object.getType() == Traits::code) return object;
        detail::reportTypeMismatch(Traits::code, object.getType());
        return Object();
    }
};

}  // namespace ExitGames::Common

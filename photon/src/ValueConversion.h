#pragma once

#include "Common-cpp/inc/Object.h"
#include "trelline/wire/Value.h"

namespace ExitGames::LoadBalancing::detail {

// Object and wire value list their alternatives in the same order, so the type tag survives the
// trip unchanged; only texts change representation (wide in memory, UTF-8 on the wire).
[[nodiscard]] trelline::wire::Value toWire(const Common::Object& object);
[[nodiscard]] Common::Object fromWire(const trelline::wire::Value& value);

}  // namespace ExitGames::LoadBalancing::detail

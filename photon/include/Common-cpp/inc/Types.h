#pragma once

namespace ExitGames::Common {

// An unsigned 8-bit value: event codes, option flags and player counts travel as one byte.
using nByte = unsigned char;

}  // namespace ExitGames::Common

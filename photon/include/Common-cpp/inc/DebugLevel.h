#pragma once

namespace ExitGames::Common::DebugLevel {

// Verbosity of log output. A sink receives an entry when the entry's level is not OFF and is at
// most the configured output level; so level WARNINGS passes errors and warnings.
enum DebugLevel : int {
    OFF = 0,
    ERRORS = 1,
    WARNINGS = 2,
    INFO = 3,
    ALL = 4,
};

}  // namespace ExitGames::Common::DebugLevel

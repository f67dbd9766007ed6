#pragma once
// Shared timing rules of actions, scene fades and scripted input.

namespace engine {

// Elapsed time is summed from float frame steps; this absorbs their rounding so that a duration
// that is a whole number of frames ends on exactly that frame.
inline constexpr double kTimeTolerance = 1e-6;

}  // namespace engine

#pragma once

#include <cstdint>

namespace Ostrel {

// The deepest nesting of collections and structures that any reader accepts. Values are walked
// recursively (destroy, copy, equality, JSON text, host records), so input deeper than this is
// refused while it is read, before it can exhaust the stack.
inline constexpr uint32_t kMaxNestingDepth = 256;

// What every reader reports, inside its own message frame, for input nested deeper.
inline constexpr const char kNestingLimitMessage[] = "Nesting exceeds the limit of 256 levels";

}  // namespace Ostrel

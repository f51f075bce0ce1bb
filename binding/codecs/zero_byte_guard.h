#pragma once

namespace Ostrel {

// The value tree keeps a text only up to its first zero byte (binding/value/interned_string.h),
// so a string or map key that a reader meets with a zero inside ("A\u0000B" in JSON) would be
// stored as another, shorter text. Without a guard the readers store it so; given one, a reader
// refuses such a text instead: the read fails at it, and the guard is tripped, so that a caller
// can answer that refusal apart from a malformed document.
struct ZeroByteGuard {
    bool tripped = false;
};

}  // namespace Ostrel

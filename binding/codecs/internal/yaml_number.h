#pragma once

#include <cstdint>

namespace Ostrel {

// Whether strtod in the "C" locale reads the whole text (length bytes, no zero among them; a
// zero after them is not needed) and, when it does, the value it gives: out-of-range values as
// strtod returns them (infinities, zeros or denormals). Plain decimal texts are read without
// strtod where the result is certain to be the same, correctly rounded double. The JSON reader
// reads its numbers here too.
[[nodiscard]] bool ReadWholeDouble(const char* text, uint32_t length, double& value);

}  // namespace Ostrel

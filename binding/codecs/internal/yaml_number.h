#pragma once

#include <cstdint>

namespace Ostrel {

// Whether strtod in the "C" locale reads the whole text (length bytes, zero-terminated after
// them, none zero before) and, when it does, the value it gives: out-of-range values as strtod
// returns them (infinities, zeros or denormals). Plain decimal texts are read without strtod
// where the result is certain to be the same, correctly rounded double.
[[nodiscard]] bool ReadWholeDouble(const char* text, uint32_t length, double& value);

}  // namespace Ostrel

#pragma once

// A value tree as JSON text, compact or pretty.
//
// Compact: no white space. Pretty: each element and member on a line of its own, indented by
// four blanks per level, a blank after each colon, closing brackets on their own line at the
// outer indentation, [] and {} for empty containers; lines are joined by the separator given,
// with none after the last line.
//
// Mapping: empty -> the empty text at the root, null inside a container; bool -> true/false;
// signed and unsigned -> decimal; float -> the shortest decimal that reads back as the same
// double, always with a fraction or exponent ("1.0", "-0.0"), and null for NaN and the
// infinities, which JSON cannot express; string -> its whole text, escaped; blob -> a base64
// string; enum -> its registered name when the registry knows the value, else its number;
// structure members in key order.

#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel {

class BindingRegistry;

// registry (for enum names) may be null; a null or empty lineSeparator writes compact text.
[[nodiscard]] std::string ToJson(const BindingProperty& value, const BindingRegistry* registry,
                                 const char* lineSeparator);

}  // namespace Ostrel

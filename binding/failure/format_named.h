#pragma once

#include <cstdint>
#include <string>

#include "binding/failure/failure.h"

namespace Ostrel {

// Named-placeholder formatting: rewrites a template with named placeholders into a positional
// format for Format, numbering the placeholders in the order they stand, and records each filled
// placeholder as a field of a Failure. Names are never looked up: a placeholder takes the next
// argument and its name only names the field.
//
// Grammar, outside braces:
//   "%%"        stays "%%" (the positional pass makes it one "%")
//   "%"spec     a positional reference, copied as written; it takes argument N when it starts
//               with a number N not above the count, else the next one; the next placeholder
//               then takes N + 1
//   "{{"        one "{"
//   "}" / "}}"  one "}"
//   "{" ["#"] placeholder "}"
// Inside braces, in any order:
//   name        the field name; "\" makes the next character part of it (e.g. "\}")
//   "#" (first) typed name: appends "_bool", "_int", "_float" or "_str" by the argument's kind,
//               unless the name already ends in "_bool", "_int", "_long", "_float", "_str",
//               "_time" or "_ip"
//   "!"         trim: drops trailing white space from the output and shows nothing
//   "?"alt      conditional: an empty argument (false, 0, 0.0, "") writes alt instead, no field
//   ":"spec     a printf-style specification: "{size:5d}" gives "%1$5d"
//   "@"word     a conversion: "str" makes the argument a text, "hex" the 16 upper-case hex
//               digits of an integer (with the specification "016llX")
//   "{"         ignored
// A placeholder whose number exceeds the count writes and records nothing, but still counts;
// one left open at the end of the template is dropped.
//
// Appends the positional format to out. The arguments (argument 1 first) may be changed by
// conversions; fields get copies of them, and one of the same name is replaced.
void FormatNamed(const char* format, FailureField* arguments, uint32_t count, std::string& out,
                 FailureFields& fields);

}  // namespace Ostrel

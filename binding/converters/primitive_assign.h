#pragma once

// The reading of primitive native values from BindingProperty values, with their messages.
//
// Each assign returns the converted value. When `status` has already failed it returns the
// type's zero at once and leaves the status as it was, so the first failure is the one reported;
// a failing conversion also returns the zero and stores its message with
// BindingResult::SetError. An empty value is "A value for '<name>' is required."; `name` is the
// member or argument the messages quote. Texts are read whole in the "C" locale (strtoll and
// strtoull with base 0, strtod); leftover characters are a format error.

#include <cstdint>
#include <string>

#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

class BindingRegistry;
struct BindingTypeDescriptor;

// From a bool, or the exact texts "true", "false", "1", "0".
[[nodiscard]] bool AssignBool(BindingResult& status, const BindingProperty& value,
                              const char* name);

// From any number, a text or an enum value within minimum..maximum. A float is truncated
// toward zero; typeName ("int32", ...) is what the messages call the type.
[[nodiscard]] int64_t AssignSigned(BindingResult& status, const BindingProperty& value,
                                   const char* name, int64_t minimum, int64_t maximum,
                                   const char* typeName);

// As AssignSigned within 0..maximum. A negative number, and a text with a "-" (also after
// leading white space), is out of range.
[[nodiscard]] uint64_t AssignUnsigned(BindingResult& status, const BindingProperty& value,
                                      const char* name, uint64_t maximum, const char* typeName);

// From any number, a text or an enum value within minimum..maximum. A value that is not a
// number passes unchanged; overflow and underflow of a text are out of range.
[[nodiscard]] double AssignFloat(BindingResult& status, const BindingProperty& value,
                                 const char* name, double minimum, double maximum,
                                 const char* typeName);

// One of the values registered for enumType: from a number whose low 32 bits are such a value,
// from a value name, from a text holding such a number, or from an enum value.
[[nodiscard]] uint32_t AssignEnum(BindingResult& status, const BindingProperty& value,
                                  const char* name, const BindingTypeDescriptor* enumType);

// From a text, or from an enum value by its value name in the registry.
[[nodiscard]] std::string AssignString(BindingResult& status, const BindingProperty& value,
                                       const char* name, const BindingRegistry* registry);

}  // namespace Ostrel

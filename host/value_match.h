#pragma once

// Matching a value against what a check expects, member by member: the rules behind the
// scenarios' "members" and "includes" checks.
//
//   FindByPointer   a JSON pointer ("/playerLoot/0/count"; "~1" stands for "/", "~0" for "~",
//                   "" for the whole value) into a value
//   ValuesEqual     the same value, numbers compared by their value whatever their kind
//   ValueContains   expected is a part of actual: each member of an expected object is in the
//                   actual object and contains what it gives; the elements of an expected list
//                   are contained in elements of the actual list in the same order (others
//                   between are allowed, so [] is in any list); anything else is equal

#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel::Host {

// The value the pointer names, or null (with the reason in error when given).
[[nodiscard]] const BindingProperty* FindByPointer(const BindingProperty& value,
                                                   const std::string& pointer,
                                                   std::string* error = nullptr);
[[nodiscard]] bool ValuesEqual(const BindingProperty& a, const BindingProperty& b);
[[nodiscard]] bool ValueContains(const BindingProperty& actual, const BindingProperty& expected);

}  // namespace Ostrel::Host

/*
 * Each function fills a fresh BindingProperty and returns it by value, so calls can be nested to
 * write a whole tree as one expression. List and Object copy their arguments into the new tree.
 */
#pragma once

// Small builders of BindingProperty trees for the converter tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "binding/binding_property.h"

namespace Ostrel::testing_values {

inline BindingProperty Text(const char* text) {
    BindingProperty value;
    value.SetString(text);
    return value;
}
inline BindingProperty Int(int64_t number) {
    BindingProperty value;
    value.SetSigned(number);
    return value;
}
inline BindingProperty UInt(uint64_t number) {
    BindingProperty value;
    value.SetUnsigned(number);
    return value;
}
inline BindingProperty Bool(bool flag) {
    BindingProperty value;
    value.SetBool(flag ? 1 : 0);
    return value;
}
inline BindingProperty Real(double number) {
    BindingProperty value;
    value.SetDouble(number);
    return value;
}
inline BindingProperty List(std::initializer_list<BindingProperty> elements) {
    BindingProperty value;
    // Done before the loop so that an empty list still yields a collection and not an unset value.
    value.MakeCollection();
    for (const BindingProperty& element : elements) {
        // Elements of an initializer_list are const, so they are copied into the new slot rather
        // than moved.
        value.AppendElement().CopyFrom(element);
    }
    return value;
}
inline BindingProperty Object(
    std::initializer_list<std::pair<const char*, BindingProperty>> members) {
    BindingProperty value;
    // Keeps an object without members a structure.
    value.MakeStructure();
    for (const auto& [name, member] : members) {
        value[name].CopyFrom(member);
    }
    return value;
}

}  // namespace Ostrel::testing_values

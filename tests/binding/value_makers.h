/*
 * Scalar makers wrap a single setter call, while List and Object first fix the kind of the root
 * and then copy the given values in, which allows nested calls.
 */
#pragma once

// One-line makers of values, for tables of inputs and expected results.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel::Testing {

// Takes the raw byte that SetBool accepts, so a caller can pass a number other than 0 and 1
// without it being narrowed to a bool first.
inline BindingProperty Bool(uint8_t value) {
    BindingProperty v;
    v.SetBool(value);
    return v;
}
inline BindingProperty Signed(int64_t value) {
    BindingProperty v;
    v.SetSigned(value);
    return v;
}
inline BindingProperty Unsigned(uint64_t value) {
    BindingProperty v;
    v.SetUnsigned(value);
    return v;
}
inline BindingProperty Float(double value) {
    BindingProperty v;
    v.SetDouble(value);
    return v;
}
inline BindingProperty String(std::string text) {
    BindingProperty v;
    // The text is taken by value and moved on, which spares a second copy when the caller passes a
    // temporary.
    v.SetString(std::move(text));
    return v;
}
inline BindingProperty Blob(std::vector<uint8_t> bytes) {
    BindingProperty v;
    v.SetBlob(std::move(bytes));
    return v;
}
inline BindingProperty List(std::initializer_list<BindingProperty> elements) {
    BindingProperty v;
    // Without this, an empty argument list would leave the value unset instead of an empty
    // collection.
    v.MakeCollection();
    for (const BindingProperty& element : elements) {
        v.AppendElement().CopyFrom(element);
    }
    return v;
}
inline BindingProperty Object(
    std::initializer_list<std::pair<const char*, BindingProperty>> members) {
    BindingProperty v;
    v.MakeStructure();
    for (const auto& [name, member] : members) {
        v[name].CopyFrom(member);
    }
    return v;
}

}  // namespace Ostrel::Testing

#pragma once

// Every converter of the binding layer in one include: the primitive types, registered
// structures, vectors, string-keyed maps, generic values and optional arguments; and the
// conversion of a whole native object to a value.

#include <utility>

#include "binding/converters/collection_converters.h"
#include "binding/converters/primitive_converters.h"
#include "binding/converters/struct_converter.h"
#include "binding/converters/value_converters.h"
#include "binding/types/binding_converter.h"
#include "binding/types/binding_registry.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

// The value of a native object through T's caster, with the descriptor T's type reference finds
// in the registry (a structure's, or the element structure's of a vector or map).
template <typename T>
[[nodiscard]] BindingResult ConvertToValue(BindingRegistry* registry, const T& native) {
    BindingResult result;
    BindingCaster<T>::ToValue(result, native, BindingCaster<T>::TypeReference(registry).descriptor,
                              registry);
    return result;
}

// As ConvertToValue: moves the value into out and returns true when the conversion succeeded;
// otherwise out is left as it was.
template <typename T>
[[nodiscard]] bool ToBindingProperty(BindingRegistry* registry, BindingProperty& out,
                                     const T& native) {
    BindingResult result = ConvertToValue(registry, native);
    if (!result.IsOk()) {
        return false;
    }
    out = std::move(result.value);
    return true;
}

// Reads a whole native object from a value through T's caster; name is what messages quote.
template <typename T>
[[nodiscard]] BindingResult AssignFromValue(BindingRegistry* registry, T& native,
                                            const BindingProperty& value, const char* name) {
    BindingResult status;
    BindingCaster<T>::FromValue(status, native, value, name,
                                BindingCaster<T>::TypeReference(registry).descriptor, registry);
    return status;
}

}  // namespace Ostrel

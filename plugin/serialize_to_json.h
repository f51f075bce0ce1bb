#pragma once

// A native object as JSON text, for the arguments of outgoing calls.

#include <string>
#include <type_traits>

#include "binding/codecs/json_writer.h"
#include "binding/converters/composite_converters.h"
#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/types/static_type.h"
#include "plugin/failure_builders.h"

namespace Ostrel {

// The name the failure below gives T: outgoing calls show a BindingProperty by its full form,
// every other type by its id form.
template <typename T>
[[nodiscard]] const char* SerializedTypeName() {
    if constexpr (std::is_same_v<T, BindingProperty>) {
        return StaticType<T>::GetFullForm()->name;
    } else {
        return StaticType<T>::Get()->name;
    }
}

// Converts native through T's caster and writes the value with ToJson (registry names enum
// values; a null or empty lineSeparator gives compact text). When the value cannot be built the
// failure names T by SerializedTypeName.
template <typename T>
[[nodiscard]] MaybeType<Failure, std::string> SerializeToJson(const T& native,
                                                              BindingRegistry* registry,
                                                              const char* lineSeparator) {
    BindingResult value = ConvertToValue(registry, native);
    if (!value.IsOk()) {
        return MakeFailure(kSerializeTypeFailure, std::string(SerializedTypeName<T>()));
    }
    return ToJson(value.value, registry, lineSeparator);
}

}  // namespace Ostrel

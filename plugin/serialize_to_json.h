#pragma once

// A native object as JSON text, for the arguments of outgoing calls.

#include <string>

#include "binding/codecs/json_writer.h"
#include "binding/converters/composite_converters.h"
#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/types/static_type.h"
#include "plugin/failure_builders.h"

namespace Ostrel {

// Converts native through T's caster and writes the value with ToJson (registry names enum
// values; a null or empty lineSeparator gives compact text). When the value cannot be built the
// failure names T's StaticType record.
template <typename T>
[[nodiscard]] MaybeType<Failure, std::string> SerializeToJson(const T& native,
                                                              BindingRegistry* registry,
                                                              const char* lineSeparator) {
    BindingResult value = ConvertToValue(registry, native);
    if (!value.IsOk()) {
        return MakeFailure(kSerializeTypeFailure, std::string(StaticType<T>::Get()->name));
    }
    return ToJson(value.value, registry, lineSeparator);
}

}  // namespace Ostrel

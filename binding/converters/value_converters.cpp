#include "binding/converters/value_converters.h"

#include <utility>

#include "binding/converters/primitive_assign.h"

namespace Ostrel {

void BindingPropertyToValue(BindingResult& out, const BindingProperty& native) {
    out.ok = 1;
    if (&out.value != &native) {
        out.value.CopyFrom(native);
    }
}

void AssignBindingProperty(BindingResult& status, BindingProperty& native,
                           const BindingProperty& value) {
    if (!status.IsOk()) {
        native.Destroy();
        return;
    }
    // CopyFrom replaces what native held only once the copy is made, so a value that is native
    // itself, or lies inside it, survives.
    if (&native != &value) {
        native.CopyFrom(value);
    }
}

void AssignStringFromValue(BindingResult& status, std::string& native, const BindingProperty& value,
                           const char* name, const BindingRegistry* registry) {
    native = AssignString(status, value, name, registry);
}

void AssignOptionalIntFromValue(BindingResult& status, std::optional<int>& out,
                                const BindingProperty& value, const char* name) {
    if (!status.IsOk() || value.IsEmpty()) {
        return;
    }
    const int64_t read = AssignSigned(status, value, name, -2147483647 - 1, 2147483647, "int32");
    if (status.IsOk()) {
        out = static_cast<int>(read);
    }
}

}  // namespace Ostrel

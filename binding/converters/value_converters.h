#pragma once

// Converters of the members that are not records or containers: a generic value member
// (BindingProperty, copied whole), a text member read with its own move, and optional
// arguments, which stay as they were when no value is given.

#include <optional>
#include <string>

#include "binding/types/binding_converter.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

class BindingRegistry;

// out becomes ok and a deep copy of native (nothing when they are the same object).
void BindingPropertyToValue(BindingResult& out, const BindingProperty& native);
// Empties native after a failure; otherwise native becomes a deep copy of the value. Emptying
// first would lose a value that is native itself or lies inside it, so the copy replaces it.
void AssignBindingProperty(BindingResult& status, BindingProperty& native,
                           const BindingProperty& value);
// AssignString, moved into native: the empty text after a failure.
void AssignStringFromValue(BindingResult& status, std::string& native, const BindingProperty& value,
                           const char* name, const BindingRegistry* registry);
// Nothing when the status has failed or the value is empty; otherwise an int32 read, held by
// the optional when it succeeded.
void AssignOptionalIntFromValue(BindingResult& status, std::optional<int>& out,
                                const BindingProperty& value, const char* name);

template <>
struct BindingCaster<BindingProperty> {
    static BindingTypeReference TypeReference(const BindingRegistry* /*registry*/) {
        return {BindingTypeKind::Object, BindingTypeKind::None, nullptr};
    }
    static void FromValue(BindingResult& status, BindingProperty& native,
                          const BindingProperty& value, const char* /*name*/,
                          BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        AssignBindingProperty(status, native, value);
    }
    static void ToValue(BindingResult& out, const BindingProperty& native,
                        BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        BindingPropertyToValue(out, native);
    }
    // CopyFrom replaces what target held only once the copy is made, so native may lie inside it.
    static void WriteValue(BindingResult& status, BindingProperty& target,
                           const BindingProperty& native, BindingTypeDescriptor* /*type*/,
                           BindingRegistry* /*registry*/) {
        if (status.IsOk() && &target != &native) {
            target.CopyFrom(native);
        }
    }
};

// An optional argument: its type is T's, and an absent one converts to the empty value.
template <typename T>
struct BindingCaster<std::optional<T>> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        return BindingCaster<T>::TypeReference(registry);
    }
    static void FromValue(BindingResult& status, std::optional<T>& native,
                          const BindingProperty& value, const char* name,
                          BindingTypeDescriptor* type, BindingRegistry* registry) {
        if constexpr (std::is_same_v<T, int>) {
            (void)type;
            (void)registry;
            AssignOptionalIntFromValue(status, native, value, name);
        } else {
            if (!status.IsOk() || value.IsEmpty()) {
                return;
            }
            T read{};
            BindingCaster<T>::FromValue(status, read, value, name, type, registry);
            if (status.IsOk()) {
                native = std::move(read);
            }
        }
    }
    static void ToValue(BindingResult& out, const std::optional<T>& native,
                        BindingTypeDescriptor* type, BindingRegistry* registry) {
        if (native.has_value()) {
            BindingCaster<T>::ToValue(out, *native, type, registry);
        } else {
            out.Reset();
        }
    }
    static void WriteValue(BindingResult& status, BindingProperty& target,
                           const std::optional<T>& native, BindingTypeDescriptor* type,
                           BindingRegistry* registry) {
        if (!status.IsOk()) {
            return;
        }
        if (native.has_value()) {
            WriteNativeValue(status, target, *native, type, registry);
        } else {
            target.Destroy();
        }
    }
};

}  // namespace Ostrel

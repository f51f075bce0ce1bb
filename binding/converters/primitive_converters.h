#pragma once

// BindingCaster specialisations of the primitive native types: bool, the signed and unsigned
// integers of 8 to 64 bits, float, double, std::string and every enumeration. A native member
// receives the assign's result also after a failure, which is then the type's zero.

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "binding/converters/primitive_assign.h"
#include "binding/types/binding_converter.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {
namespace Internal {

// Base of the casters whose type is told by its kind alone: the reference has no descriptor, so it
// is the same whatever the registry holds.
template <BindingTypeKind Kind>
struct PlainReference {
    static BindingTypeReference TypeReference(const BindingRegistry* /*registry*/) {
        return {Kind, BindingTypeKind::None, nullptr};
    }
};

template <typename T, BindingTypeKind Kind>
struct SignedCaster : PlainReference<Kind> {
    static void FromValue(BindingResult& status, T& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* /*type*/,
                          BindingRegistry* /*registry*/) {
        native = static_cast<T>(AssignSigned(status, value, name, std::numeric_limits<T>::min(),
                                             std::numeric_limits<T>::max(), BindingTypeName(Kind)));
    }
    static void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* /*type*/,
                        BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetSigned(native);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
                           BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetSigned(native);
        }
    }
};

template <typename T, BindingTypeKind Kind>
struct UnsignedCaster : PlainReference<Kind> {
    static void FromValue(BindingResult& status, T& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* /*type*/,
                          BindingRegistry* /*registry*/) {
        native = static_cast<T>(AssignUnsigned(status, value, name, std::numeric_limits<T>::max(),
                                               BindingTypeName(Kind)));
    }
    static void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* /*type*/,
                        BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetUnsigned(native);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
                           BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetUnsigned(native);
        }
    }
};

template <typename T, BindingTypeKind Kind>
struct FloatCaster : PlainReference<Kind> {
    static void FromValue(BindingResult& status, T& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* /*type*/,
                          BindingRegistry* /*registry*/) {
        native = static_cast<T>(AssignFloat(status, value, name, -std::numeric_limits<T>::max(),
                                            std::numeric_limits<T>::max(), BindingTypeName(Kind)));
    }
    static void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* /*type*/,
                        BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetDouble(native);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
                           BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetDouble(native);
        }
    }
};

}  // namespace Internal

template <>
struct BindingCaster<bool> : Internal::PlainReference<BindingTypeKind::Bool> {
    static void FromValue(BindingResult& status, bool& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* /*type*/,
                          BindingRegistry* /*registry*/) {
        native = AssignBool(status, value, name);
    }
    static void ToValue(BindingResult& out, const bool& native, BindingTypeDescriptor* /*type*/,
                        BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetBool(native ? 1 : 0);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const bool& native,
                           BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetBool(native ? 1 : 0);
        }
    }
};

// Specialisations match the exact type: plain char is distinct from int8_t and uint8_t, so this
// list doesn't cover it.
template <>
struct BindingCaster<int8_t> : Internal::SignedCaster<int8_t, BindingTypeKind::Int8> {};
template <>
struct BindingCaster<int16_t> : Internal::SignedCaster<int16_t, BindingTypeKind::Int16> {};
template <>
struct BindingCaster<int32_t> : Internal::SignedCaster<int32_t, BindingTypeKind::Int32> {};
template <>
struct BindingCaster<int64_t> : Internal::SignedCaster<int64_t, BindingTypeKind::Int64> {};
template <>
struct BindingCaster<uint8_t> : Internal::UnsignedCaster<uint8_t, BindingTypeKind::UInt8> {};
template <>
struct BindingCaster<uint16_t> : Internal::UnsignedCaster<uint16_t, BindingTypeKind::UInt16> {};
template <>
struct BindingCaster<uint32_t> : Internal::UnsignedCaster<uint32_t, BindingTypeKind::UInt32> {};
template <>
struct BindingCaster<uint64_t> : Internal::UnsignedCaster<uint64_t, BindingTypeKind::UInt64> {};
template <>
struct BindingCaster<float> : Internal::FloatCaster<float, BindingTypeKind::Float> {};
template <>
struct BindingCaster<double> : Internal::FloatCaster<double, BindingTypeKind::Double> {};

template <>
struct BindingCaster<std::string> : Internal::PlainReference<BindingTypeKind::String> {
    static void FromValue(BindingResult& status, std::string& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* /*type*/,
                          BindingRegistry* registry) {
        native = AssignString(status, value, name, registry);
    }
    static void ToValue(BindingResult& out, const std::string& native,
                        BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetString(native);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target,
                           const std::string& native, BindingTypeDescriptor* /*type*/,
                           BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetString(native.data(), native.size());
        }
    }
};

// Every enumeration: its values are those registered for its StaticType record. The field's
// descriptor is used when given, else the registry's entry for the type.
template <typename T>
requires std::is_enum_v<T>
struct BindingCaster<T> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        return {BindingTypeKind::Enum, BindingTypeKind::None,
                BindingRegistry::FindTypeById(StaticType<T>::Get(), registry)};
    }
    static void FromValue(BindingResult& status, T& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* type,
                          BindingRegistry* registry) {
        if (type == nullptr) {
            type = BindingRegistry::FindTypeById(StaticType<T>::Get(), registry);
        }
        native = static_cast<T>(
            static_cast<std::underlying_type_t<T>>(AssignEnum(status, value, name, type)));
    }
    static void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* /*type*/,
                        BindingRegistry* /*registry*/) {
        out.Reset();
        out.value.SetEnum({static_cast<int32_t>(native), StaticType<T>::Get()});
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
                           BindingTypeDescriptor* /*type*/, BindingRegistry* /*registry*/) {
        if (status.IsOk()) {
            target.SetEnum({static_cast<int32_t>(native), StaticType<T>::Get()});
        }
    }
};

}  // namespace Ostrel

#pragma once

// Conversion between native objects and BindingProperty values. A BindingField owns the converter
// of its member type; function invokers and outgoing calls use the same per-type operations.
//
// Per native type T the conversion is a specialisation of BindingCaster<T> with the static
// operations
//   void FromValue(BindingResult& status, T& native, const BindingProperty& value,
//                  const char* name, BindingTypeDescriptor* type, BindingRegistry* registry);
//   void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* type,
//                BindingRegistry* registry);
//   BindingTypeReference TypeReference(const BindingRegistry* registry);
// and, where it can build the value in place, also
//   void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
//                   BindingTypeDescriptor* type, BindingRegistry* registry);
// which replaces what target held with the value, in target's own tree: a member or element is
// filled where it lies, with no tree of its own to make, copy and drop. A caster without it
// writes through ToValue and a move. TypedBindingConverter<T> wraps them behind the virtual
// interface a field stores.
//
// FromValue and WriteValue do nothing once the status has failed, so the first failure's message
// is the one reported; `name` is what messages quote (the innermost member, never a path). ToValue
// resets `out` before it sets the value. A failed WriteValue leaves target partly written, or
// gone with the status's own value when target lay inside it. `type` is the enum or structure the
// field's type reference names (or its element type), null for other kinds.

#include <cstdint>
#include <memory>

namespace Ostrel {

class BindingProperty;
class BindingRegistry;
class BindingResult;
struct BindingTypeDescriptor;

class BindingConverter {
public:
    BindingConverter() = default;
    BindingConverter(const BindingConverter&) = delete;
    BindingConverter& operator=(const BindingConverter&) = delete;

    virtual void FromValue(BindingResult& status, void* native, const BindingProperty& value,
                           const char* name, BindingTypeDescriptor* type, BindingRegistry* registry,
                           uint32_t reserved) const = 0;
    virtual void ToValue(BindingResult& out, const void* native, BindingTypeDescriptor* type,
                         BindingRegistry* registry, uint32_t reserved0,
                         uint32_t reserved1) const = 0;
    virtual void WriteValue(BindingResult& status, BindingProperty& target, const void* native,
                            BindingTypeDescriptor* type, BindingRegistry* registry) const = 0;
    virtual ~BindingConverter() = default;
};

// Specialised per native type; see above.
template <typename T>
struct BindingCaster;

namespace Internal {

template <typename Caster>
concept WritesInPlace = requires {
    &Caster::WriteValue;
};

// The write of a caster without WriteValue. Its result and value types are template parameters
// only so that this header needs neither definition.
template <typename Caster, typename Result, typename Value, typename T>
void WriteThroughToValue(Result& status, Value& target, const T& native,
                         BindingTypeDescriptor* type, BindingRegistry* registry) {
    if (!status.IsOk()) {
        return;
    }
    Result converted;
    Caster::ToValue(converted, native, type, registry);
    if (!converted.IsOk()) {
        status.SetError(converted.GetErrorMessage());
        return;
    }
    target.MoveFrom(converted.value);
}

}  // namespace Internal

// Writes native into target through T's caster (see WriteValue above).
template <typename T, typename Result, typename Value>
void WriteNativeValue(Result& status, Value& target, const T& native, BindingTypeDescriptor* type,
                      BindingRegistry* registry) {
    if constexpr (Internal::WritesInPlace<BindingCaster<T>>) {
        BindingCaster<T>::WriteValue(status, target, native, type, registry);
    } else {
        Internal::WriteThroughToValue<BindingCaster<T>>(status, target, native, type, registry);
    }
}

template <typename T>
class TypedBindingConverter final : public BindingConverter {
public:
    void FromValue(BindingResult& status, void* native, const BindingProperty& value,
                   const char* name, BindingTypeDescriptor* type, BindingRegistry* registry,
                   uint32_t /*reserved*/) const override {
        BindingCaster<T>::FromValue(status, *static_cast<T*>(native), value, name, type, registry);
    }
    void ToValue(BindingResult& out, const void* native, BindingTypeDescriptor* type,
                 BindingRegistry* registry, uint32_t /*reserved0*/,
                 uint32_t /*reserved1*/) const override {
        BindingCaster<T>::ToValue(out, *static_cast<const T*>(native), type, registry);
    }
    void WriteValue(BindingResult& status, BindingProperty& target, const void* native,
                    BindingTypeDescriptor* type, BindingRegistry* registry) const override {
        WriteNativeValue(status, target, *static_cast<const T*>(native), type, registry);
    }
};

template <typename T>
[[nodiscard]] std::unique_ptr<BindingConverter> MakeBindingConverter() {
    return std::make_unique<TypedBindingConverter<T>>();
}

}  // namespace Ostrel

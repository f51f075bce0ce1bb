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
// TypedBindingConverter<T> wraps them behind the virtual interface a field stores.
//
// FromValue does nothing to the status once it has failed, so the first failure's message is the
// one reported; `name` is what messages quote (the innermost member, never a path). ToValue
// resets `out` before it sets the value. `type` is the enum or structure the field's type
// reference names (or its element type), null for other kinds.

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
    virtual ~BindingConverter() = default;
};

// Specialised per native type; see above.
template <typename T>
struct BindingCaster;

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
};

template <typename T>
[[nodiscard]] std::unique_ptr<BindingConverter> MakeBindingConverter() {
    return std::make_unique<TypedBindingConverter<T>>();
}

}  // namespace Ostrel

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/binding_converter.h"
#include "binding/static_type.h"
#include "binding/type_descriptor.h"

namespace Ostrel {

class BindingRegistry;

// Describes one structure or enum to its registry (made by BindingRegistry::RegisterType). When
// the name was registered before, the builder is marked existed and every adder does nothing, so a
// repeated registration passes through all its calls and changes nothing.
class TypeBuilder {
public:
    TypeBuilder(BindingRegistry* registry, BindingTypeDescriptor* type, bool existed)
        : registry_(registry), type_(type), existed_(existed ? 1 : 0) {}
    TypeBuilder(TypeBuilder&& other) noexcept;
    TypeBuilder& operator=(TypeBuilder&& other) noexcept;
    TypeBuilder(const TypeBuilder&) = delete;
    TypeBuilder& operator=(const TypeBuilder&) = delete;
    ~TypeBuilder() = default;

    [[nodiscard]] bool Existed() const { return existed_ != 0; }
    [[nodiscard]] BindingTypeDescriptor* Type() const { return type_; }
    [[nodiscard]] uint32_t LastOffset() const { return lastOffset_; }

    // Appends a field that owns `converter` (a null name reads as ""). The export type is kept
    // only when its kind is set.
    TypeBuilder& AddField(const char* name, const char* description, uint32_t offset,
                          const StaticTypeRecord* staticType, const BindingTypeReference& type,
                          const BindingTypeReference* exportType, uint32_t flags,
                          std::unique_ptr<BindingConverter> converter, uint8_t optional);

    // A member of native type T at `offset`: its type reference, converter and record come from
    // T. An enum or structure member (or element) must be registered first; otherwise its
    // reference carries no descriptor. T's BindingCaster must be visible here: include
    // binding/primitive_converters.h (or the header of the composite casters) first.
    template <typename T>
    TypeBuilder& Field(const char* name, uint32_t offset, const char* description = "",
                       uint32_t flags = 0, const BindingTypeReference* exportType = nullptr) {
        if (IsOpen()) {
            AddField(name, description, offset, StaticType<T>::Get(),
                     BindingCaster<T>::TypeReference(registry_), exportType, flags,
                     MakeBindingConverter<T>(), 0);
        }
        return *this;
    }

    // Enters an enum value under its name; a value of the same name is overwritten.
    TypeBuilder& AddEnumValue(const char* name, uint32_t value, const char* description = "");
    // Appends a tag; an empty one is ignored.
    TypeBuilder& AddTag(const char* tag);
    TypeBuilder& AddTags(const std::vector<std::string>& tags);
    TypeBuilder& Description(const char* description);
    TypeBuilder& NameSpace(const char* nameSpace);

private:
    [[nodiscard]] bool IsOpen() const { return type_ != nullptr && existed_ == 0; }

    BindingRegistry* registry_;
    BindingTypeDescriptor* type_;
    uint32_t lastOffset_ = 0;
    uint8_t existed_;
};

}  // namespace Ostrel

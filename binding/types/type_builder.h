#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/types/binding_converter.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"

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
    // binding/converters/primitive_converters.h (or the header of the composite casters) first.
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

    // The member `member` of a structure: the member type T and its offset come from the
    // compiler, so the converter cannot disagree with what lies there. Prefer this form; a
    // member of another structure than the one registered is refused (reported, not added).
    template <typename T, typename Owner>
    TypeBuilder& Field(const char* name, T Owner::*member, const char* description = "",
                       uint32_t flags = 0, const BindingTypeReference* exportType = nullptr) {
        static_assert(!std::is_function_v<T>, "Field takes a data member, not a method");
        static_assert(!std::is_const_v<T>, "a const member cannot be read into");
        static_assert(std::is_standard_layout_v<Owner>,
                      "member offsets are only defined for standard-layout structures");
        if (IsOpen()) {
            uint32_t offset = MemberOffset(member);
            if (AcceptsMember(name, StaticType<Owner>::Get(), offset, sizeof(T))) {
                Field<T>(name, offset, description, flags, exportType);
            }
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

    // The member's place within its structure. No Owner is constructed: the union only gives
    // storage of Owner's size and alignment to take the member's address in.
    template <typename T, typename Owner>
    static uint32_t MemberOffset(T Owner::*member) {
        union Storage {
            Storage() {}
            ~Storage() {}
            unsigned char bytes[sizeof(Owner)];
            Owner object;
        } storage;
        const auto* base = reinterpret_cast<const unsigned char*>(&storage);
        const auto* at = reinterpret_cast<const unsigned char*>(&(storage.object.*member));
        return static_cast<uint32_t>(at - base);
    }

    // False (with an assertion report) when the member belongs to another structure than the
    // one being registered, or does not fit in its native size.
    [[nodiscard]] bool AcceptsMember(const char* name, const StaticTypeRecord* owner,
                                     uint32_t offset, size_t size) const;

    BindingRegistry* registry_;
    BindingTypeDescriptor* type_;
    uint32_t lastOffset_ = 0;
    uint8_t existed_;
};

}  // namespace Ostrel

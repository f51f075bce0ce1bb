#pragma once

// The records a BindingRegistry keeps: type references, structure and enum descriptors with their
// fields and values, function signatures with their parameters, and events. Descriptors are owned
// by their registry and never change once registration is over, so readers take no lock and may
// keep pointers to descriptors, fields and values until the registry is cleared.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/types/binding_converter.h"
#include "binding/types/binding_type_kind.h"
#include "binding/types/static_type.h"

namespace Ostrel {

class BindingInvoker;
class BindingRegistry;
struct BindingTypeDescriptor;

// How help and the API description name a type: "vector" with element "int32", "PlayerLoot", ...
struct BindingFullTypeIdentifier {
    std::string name;
    std::string elementType;
};

struct BindingTypeReference {
    BindingTypeKind kind = BindingTypeKind::None;
    BindingTypeKind elementKind = BindingTypeKind::None;  // for Vector and Map
    // The enum or structure for Enum and Struct, or for an element of that kind; null when the
    // type was not registered when the reference was made.
    BindingTypeDescriptor* descriptor = nullptr;

    // {Enum or Struct, None, descriptor}, or all zero when the type is not registered.
    [[nodiscard]] static BindingTypeReference FromStaticType(const StaticTypeRecord* type,
                                                             const BindingRegistry* registry);
    [[nodiscard]] static BindingFullTypeIdentifier DisplayName(
        const BindingTypeReference& reference);
};

inline constexpr uint32_t kBindingFieldOmitEmpty = 1u << 0;  // leave out of a value when empty
inline constexpr uint32_t kBindingFieldRequired = 1u << 1;   // reading fails when missing or empty

struct BindingField {
    std::string name;
    uint32_t nameHash = 0;  // HashName(name)
    std::string description;
    const StaticTypeRecord* staticType = nullptr;
    uint32_t offset = 0;  // of the member in the native structure
    BindingTypeReference type;
    BindingTypeReference exportType;  // shown instead of type in the API description when set
    uint32_t flags = 0;
    std::unique_ptr<BindingConverter> converter;
    BindingTypeDescriptor* owner = nullptr;
    uint8_t optional = 0;
};

struct BindingEnumValueDescriptor {
    uint32_t value = 0;
    std::string name;
    std::string description;
    BindingTypeDescriptor* owner = nullptr;
};

// What the converters keep for one structure once they have met it (binding/converters). The
// descriptor owns it; adding a field drops it.
class BindingTypeCache {
public:
    BindingTypeCache() = default;
    BindingTypeCache(const BindingTypeCache&) = delete;
    BindingTypeCache& operator=(const BindingTypeCache&) = delete;
    virtual ~BindingTypeCache() = default;
};

struct BindingTypeDescriptor {
    BindingTypeDescriptor() = default;
    BindingTypeDescriptor(const BindingTypeDescriptor&) = delete;
    BindingTypeDescriptor& operator=(const BindingTypeDescriptor&) = delete;
    ~BindingTypeDescriptor();

    uint32_t nativeSize = 0;
    uint8_t isEnum = 0;
    std::string name;  // unique in its registry
    uint32_t typeId = 0;
    const StaticTypeRecord* staticType = nullptr;
    std::string nameSpace;
    std::string description;
    std::vector<std::string> tags;
    std::vector<BindingField> fields;  // structures, in the order they were added
    // The indices of the fields in the byte order of their names, equal names in the order they
    // were added: a structure's members are built in this order, each after the last. Kept by
    // TypeBuilder::AddField; a table filled in by other means leaves it short of the fields.
    std::vector<uint32_t> fieldsByName;
    std::map<std::string, BindingEnumValueDescriptor> values;  // enums, by name (byte order)
    BindingRegistry* owner = nullptr;
    // Made by whichever conversion first needs it, on any thread, and then only read.
    mutable std::atomic<BindingTypeCache*> converterCache{nullptr};

    [[nodiscard]] bool HasValue(uint32_t value) const { return FindValue(value) != nullptr; }
    // Drops the converters' cache; only while the type is registered, before any use.
    void DropConverterCache();
    // The first value record in name order that holds the value, or null.
    [[nodiscard]] const BindingEnumValueDescriptor* FindValue(uint32_t value) const;
};

struct BindingFunctionDescriptor;

struct BindingParameter {
    std::string name;
    uint32_t nameHash = 0;
    std::string description;
    uint8_t optional = 0;
    BindingTypeReference type;
    BindingTypeReference exportType;  // shown instead of type in the API description when set
    BindingFunctionDescriptor* owner = nullptr;
};

struct BindingFunctionDescriptor {
    BindingFunctionDescriptor();
    ~BindingFunctionDescriptor();
    BindingFunctionDescriptor(const BindingFunctionDescriptor&) = delete;
    BindingFunctionDescriptor& operator=(const BindingFunctionDescriptor&) = delete;

    // Sets one parameter's native type while the signature is built; the parameter list grows
    // when the index lies beyond it.
    void SetParameterType(uint32_t index, const BindingTypeReference& parameterType,
                          uint8_t isOptional);
    // "" when there is no such parameter.
    [[nodiscard]] const char* GetParameterName(uint32_t index) const;
    // The enum or structure of a parameter (or of its elements), or null.
    [[nodiscard]] BindingTypeDescriptor* GetParameterType(uint32_t index) const;

    std::string name;
    std::vector<BindingParameter> parameters;
    BindingTypeReference result;        // kind None when the function returns nothing
    BindingTypeReference exportResult;  // shown instead of result in the API description when set
    std::vector<std::string> tags;
    std::string nameSpace;
    std::string description;
    std::string help;
    uint8_t threadSafe = 0;
    uint8_t async = 0;
    std::unique_ptr<BindingInvoker> invoker;  // null until set
    BindingRegistry* owner = nullptr;
};

struct BindingEventDescriptor {
    std::string name;
    BindingTypeDescriptor* payload = nullptr;  // a structure or enum
    std::string nameSpace;
    std::string description;
    std::vector<std::string> tags;
};

}  // namespace Ostrel

#include "binding/types/type_descriptor.h"

#include "binding/types/binding_invoker.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {

BindingTypeReference BindingTypeReference::FromStaticType(const StaticTypeRecord* type,
                                                          const BindingRegistry* registry) {
    BindingTypeDescriptor* descriptor = BindingRegistry::FindTypeById(type, registry);
    if (descriptor == nullptr) {
        return {};
    }
    return {descriptor->isEnum != 0 ? BindingTypeKind::Enum : BindingTypeKind::Struct,
            BindingTypeKind::None, descriptor};
}

BindingFullTypeIdentifier BindingTypeReference::DisplayName(const BindingTypeReference& reference) {
    switch (reference.kind) {
        case BindingTypeKind::Vector:
        case BindingTypeKind::Map:
            // The element keeps the descriptor, so a vector of a registered structure shows that
            // structure's name. Its own element kind is None, which ends the recursion even for a
            // nested container.
            return {
                BindingTypeName(reference.kind),
                DisplayName({reference.elementKind, BindingTypeKind::None, reference.descriptor})
                    .name};
        case BindingTypeKind::Enum:
        case BindingTypeKind::Struct:
            if (reference.descriptor != nullptr) {
                return {reference.descriptor->name, ""};
            }
            return {BindingTypeName(reference.kind), ""};
        default:
            return {BindingTypeName(reference.kind), ""};
    }
}

BindingTypeDescriptor::~BindingTypeDescriptor() { DropConverterCache(); }

void BindingTypeDescriptor::DropConverterCache() {
    delete converterCache.exchange(nullptr, std::memory_order_acq_rel);
}

const BindingEnumValueDescriptor* BindingTypeDescriptor::FindValue(uint32_t value) const {
    for (const auto& [valueName, record] : values) {
        if (record.value == value) {
            return &record;
        }
    }
    return nullptr;
}

// Defined here, where BindingInvoker is a complete type, because the unique_ptr member must be
// able to delete it.
BindingFunctionDescriptor::BindingFunctionDescriptor() = default;
BindingFunctionDescriptor::~BindingFunctionDescriptor() = default;

void BindingFunctionDescriptor::SetParameterType(uint32_t index,
                                                 const BindingTypeReference& parameterType,
                                                 uint8_t isOptional) {
    // Index 2 on an empty list makes three parameters, the first two with kind None and no name.
    // The cast comes before the addition so that the largest index does not wrap to 0 where size_t
    // has 64 bits.
    if (index >= parameters.size()) {
        parameters.resize(static_cast<size_t>(index) + 1);
    }
    BindingParameter& parameter = parameters[index];
    parameter.type = parameterType;
    parameter.optional = isOptional;
    parameter.owner = this;
}

const char* BindingFunctionDescriptor::GetParameterName(uint32_t index) const {
    return index < parameters.size() ? parameters[index].name.c_str() : "";
}

// Null also stands for a parameter of a plain kind, so it does not prove that the index is out of
// range.
BindingTypeDescriptor* BindingFunctionDescriptor::GetParameterType(uint32_t index) const {
    return index < parameters.size() ? parameters[index].type.descriptor : nullptr;
}

}  // namespace Ostrel

#include "binding/converters/struct_converter.h"

#include <string>

#include "common/format.h"

namespace Ostrel {
namespace {

const char* NameOf(const char* name) { return name != nullptr ? name : ""; }

}  // namespace

bool IsEmptyForOmission(const BindingProperty& value) {
    switch (value.GetType()) {
        case BindingPropertyType::Empty:
            return true;
        case BindingPropertyType::Bool:
            return value.GetBool() == 0;
        case BindingPropertyType::Signed:
            return value.GetSigned() == 0;
        case BindingPropertyType::Unsigned:
            return value.GetUnsigned() == 0;
        case BindingPropertyType::Float:
            return value.GetDouble() == 0.0;
        case BindingPropertyType::Enum:
            return value.GetEnum() == nullptr || value.GetEnum()->value == 0;
        case BindingPropertyType::String:
        case BindingPropertyType::Blob:
        case BindingPropertyType::Collection:
        case BindingPropertyType::Structure:
            return value.Size() == 0;
    }
    return false;
}

namespace {

// After a failure met in name order: the fields before it in table order are tried again, so the
// message reported is that of the first failing field in table order, as a walk in that order
// would have met it.
void ReportFirstFailureInTableOrder(BindingResult& status, const unsigned char* base,
                                    const BindingTypeDescriptor* type, BindingRegistry* registry,
                                    uint32_t failed) {
    for (uint32_t i = 0; i < failed; ++i) {
        const BindingField& field = type->fields[i];
        if (field.converter == nullptr) {
            continue;
        }
        BindingResult member;
        field.converter->ToValue(member, base + field.offset, field.type.descriptor, registry, 0,
                                 0);
        if (!member.IsOk()) {
            status.SetError(member.GetErrorMessage());
            return;
        }
    }
}

}  // namespace

void WriteStructMembers(BindingResult& status, BindingProperty& target, const void* native,
                        const BindingTypeDescriptor* type, BindingRegistry* registry) {
    if (!status.IsOk()) {
        return;
    }
    if (type == nullptr) {
        status.SetError("Couldn't convert native value because it's an unregistered structure.");
        return;
    }
    target.MakeStructure();
    const auto* base = static_cast<const unsigned char*>(native);
    // Fields taken in the order of their names come after the members built before them, each
    // placed without a search; a field table built by hand has no such order and is taken as
    // it stands.
    const bool byName = type->fieldsByName.size() == type->fields.size();
    const size_t count = type->fields.size();
    for (size_t n = 0; n < count; ++n) {
        const uint32_t index = byName ? type->fieldsByName[n] : static_cast<uint32_t>(n);
        const BindingField& field = type->fields[index];
        if (field.converter == nullptr) {
            continue;
        }
        const unsigned char* member = base + field.offset;
        if ((field.flags & kBindingFieldOmitEmpty) != 0) {
            // Built apart, so that an empty one never enters the structure.
            BindingResult apart;
            field.converter->ToValue(apart, member, field.type.descriptor, registry, 0, 0);
            if (!apart.IsOk()) {
                status.SetError(apart.GetErrorMessage());
            } else if (!IsEmptyForOmission(apart.value)) {
                BindingProperty& slot =
                    byName
                        ? target.MemberInOrder(field.name.data(), field.name.size(), field.nameHash)
                        : target[field.name];
                slot.MoveFrom(apart.value);
            }
        } else {
            BindingProperty& slot =
                byName ? target.MemberInOrder(field.name.data(), field.name.size(), field.nameHash)
                       : target[field.name];
            field.converter->WriteValue(status, slot, member, field.type.descriptor, registry);
        }
        if (!status.IsOk()) {
            if (byName) {
                ReportFirstFailureInTableOrder(status, base, type, registry, index);
            }
            return;
        }
    }
}

void FromNativeStruct(BindingResult& out, const void* native, const BindingTypeDescriptor* type,
                      BindingRegistry* registry) {
    WriteStructMembers(out, out.value, native, type, registry);
}

void AssignStruct(BindingResult& status, void* native, const BindingProperty& value,
                  const char* name, const BindingTypeDescriptor* type, BindingRegistry* registry,
                  uint32_t reserved) {
    if (!status.IsOk()) {
        return;
    }
    if (type == nullptr) {
        status.SetError(Format(
            "Couldn't assign value to '%1' because the input is an unregistered structure or not "
            "a structure at all.",
            NameOf(name)));
        return;
    }
    if (!value.IsStructure()) {
        status.SetError(
            Format("Couldn't assign value to '%1' of type %2 because the input not a structure.",
                   NameOf(name), type->name));
        return;
    }
    auto* base = static_cast<unsigned char*>(native);
    for (const BindingField& field : type->fields) {
        if (field.converter == nullptr) {
            continue;
        }
        const BindingProperty& member = value.FindMember(field.name);
        if (member.IsEmpty()) {
            if ((field.flags & kBindingFieldRequired) != 0) {
                status.SetError(
                    Format("Couldn't assign value to '%1' of type %2 because the input structure "
                           "doesn't have required field '%3'.",
                           NameOf(name), type->name, field.name));
                return;
            }
            continue;
        }
        field.converter->FromValue(status, base + field.offset, member, field.name.c_str(),
                                   field.type.descriptor, registry, reserved);
        if (!status.IsOk()) {
            return;
        }
    }
}

void AssignRequiredStruct(BindingResult& status, void* native, const BindingProperty& value,
                          const char* name, const BindingTypeDescriptor* type,
                          BindingRegistry* registry, uint32_t reserved) {
    if (!status.IsOk()) {
        return;
    }
    if (value.IsEmpty()) {
        status.SetError(Format("A value for '%1' is required.", NameOf(name)));
        return;
    }
    AssignStruct(status, native, value, name, type, registry, reserved);
}

}  // namespace Ostrel

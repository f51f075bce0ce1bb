/*
 * Converts whole records by walking the descriptor's field table: a field's offset is added to the
 * record's base address, and the field's converter reads or writes the member there. Writing
 * builds a new structure value, while reading updates a record that already exists, so members
 * that are skipped matter differently in the two directions.
 */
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
        // Negative zero compares equal to 0.0, so it counts as empty too.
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
    // Reached only by a kind not listed above; such a member is kept.
    return false;
}

void FromNativeStruct(BindingResult& out, const void* native, const BindingTypeDescriptor* type,
                      BindingRegistry* registry) {
    if (!out.IsOk()) {
        return;
    }
    if (type == nullptr) {
        out.SetError("Couldn't convert native value because it's an unregistered structure.");
        return;
    }
    // Made before the loop, so a record whose members are all left out still yields a structure.
    out.value.MakeStructure();
    const auto* base = static_cast<const unsigned char*>(native);
    for (const BindingField& field : type->fields) {
        if (field.converter == nullptr) {
            continue;
        }
        BindingResult member;
        field.converter->ToValue(member, base + field.offset, field.type.descriptor, registry, 0,
                                 0);
        if (!member.IsOk()) {
            out.SetError(member.GetErrorMessage());
            return;
        }
        // Tested on the separate member result, before indexing out.value would add the name.
        if ((field.flags & kBindingFieldOmitEmpty) != 0 && IsEmptyForOmission(member.value)) {
            continue;
        }
        out.value[field.name].MoveFrom(member.value);
    }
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
        // This comes before the required test, so a required field without a converter is passed
        // over without an error.
        if (field.converter == nullptr) {
            continue;
        }
        const BindingProperty& member = value.FindMember(field.name);
        // Skipping keeps converters that refuse empty values from failing. It also means an
        // omitted zero doesn't overwrite: a count of 0 left out by FromNativeStruct, read into a
        // record holding 7, leaves 7.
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
        // Stopping here protects the later members: the primitive casters store zero when the
        // status has already failed, so going on would clear them. A primitive member that fails
        // has itself become zero by now.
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
    // AssignStruct would refuse an empty value as well, but as an input that is not a structure;
    // testing first gives the clearer message.
    if (value.IsEmpty()) {
        status.SetError(Format("A value for '%1' is required.", NameOf(name)));
        return;
    }
    AssignStruct(status, native, value, name, type, registry, reserved);
}

}  // namespace Ostrel

#pragma once

// Registered structures, converted member by member through their field tables: every field
// knows its member's offset in the native record and owns the member's converter, so one routine
// serves every structure in each direction.
//
// Messages quote the name handed in; each member passes its own field name on, so a message
// names the innermost member, never a path. Once a status or result has failed nothing changes
// it: the first failure is the one reported. A failed read leaves the record partly assigned:
// the members before the failure hold their new values, the rest what they held.

#include <cstdint>
#include <type_traits>

#include "binding/types/binding_converter.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

// The value of a native record: a structure holding each field's converted member. A member of
// a field marked kBindingFieldOmitEmpty is left out when its value is empty (see
// IsEmptyForOmission). Without a descriptor the result fails.
void FromNativeStruct(BindingResult& out, const void* native, const BindingTypeDescriptor* type,
                      BindingRegistry* registry);
// The same into target, a value of any tree, whose members are built where they lie; members it
// held already stay unless a field of the same name replaces them. A failure goes to status.
void WriteStructMembers(BindingResult& status, BindingProperty& target, const void* native,
                        const BindingTypeDescriptor* type, BindingRegistry* registry);

// The same into target, a structure an earlier write of the same type made, each member written
// where it lies: a text the member held already is found again rather than made anew, and the
// tree keeps its records. A target of any other layout is built anew, whole; in one of the
// type's layout the member `kept`, when given, stays as it stands.
void RewriteStructMembers(BindingResult& status, BindingProperty& target, const void* native,
                          const BindingTypeDescriptor* type, BindingRegistry* registry,
                          const BindingProperty* kept = nullptr);

// Whether no member of the structure holds an element or a member of its own: a tree kept for
// the next rewrite is then no larger than one record's members. Given the structure's type, none
// of whose fields is of a kind that holds any, the members are not looked at.
[[nodiscard]] bool IsFlatStructure(const BindingProperty& value,
                                   const BindingTypeDescriptor* type = nullptr);

// Assigns the members of a structure value to a native record, field by field. A member that is
// missing or empty leaves its native member as it was, unless its field is marked
// kBindingFieldRequired; members that match no field are ignored.
void AssignStruct(BindingResult& status, void* native, const BindingProperty& value,
                  const char* name, const BindingTypeDescriptor* type, BindingRegistry* registry,
                  uint32_t reserved);

// As AssignStruct, but an empty value fails: the entry point for a whole record.
void AssignRequiredStruct(BindingResult& status, void* native, const BindingProperty& value,
                          const char* name, const BindingTypeDescriptor* type,
                          BindingRegistry* registry, uint32_t reserved);

// Whether a member counts as empty for leaving it out: kind empty, false, 0, 0.0 (not NaN), an
// enum value 0, or a text, blob, collection or structure of size 0.
[[nodiscard]] bool IsEmptyForOmission(const BindingProperty& value);

namespace Internal {

// A descriptor made for another native type would lead the field offsets astray, so a typed
// caster treats it as no descriptor at all.
template <typename T>
const BindingTypeDescriptor* DescriptorFor(const BindingTypeDescriptor* type) {
    return type != nullptr && type->typeId == StaticType<T>::Get()->id ? type : nullptr;
}

}  // namespace Internal

// Every plain record (an aggregate class) converts as a registered structure: its descriptor is
// the one its field, parameter or element reference names, found by the record's StaticType id
// when the reference was made. A record that was not registered by then converts as an
// unregistered structure.
template <typename T>
requires(std::is_class_v<T>&& std::is_aggregate_v<T>) struct BindingCaster<T> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        return {BindingTypeKind::Struct, BindingTypeKind::None,
                BindingRegistry::FindTypeById(StaticType<T>::Get(), registry)};
    }
    static void FromValue(BindingResult& status, T& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor* type,
                          BindingRegistry* registry) {
        AssignRequiredStruct(status, &native, value, name, Internal::DescriptorFor<T>(type),
                             registry, 0);
    }
    static void ToValue(BindingResult& out, const T& native, BindingTypeDescriptor* type,
                        BindingRegistry* registry) {
        out.Reset();
        FromNativeStruct(out, &native, Internal::DescriptorFor<T>(type), registry);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target, const T& native,
                           BindingTypeDescriptor* type, BindingRegistry* registry) {
        if (status.IsOk()) {
            target.Destroy();
            WriteStructMembers(status, target, &native, Internal::DescriptorFor<T>(type), registry);
        }
    }
};

}  // namespace Ostrel

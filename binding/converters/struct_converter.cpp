#include "binding/converters/struct_converter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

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

// The members of a new structure of one type, each under its field's name with an empty value:
// copying them lays out a structure's whole tree at once, without a key comparison, a
// rebalancing or a name interned, and the fields, taken in the order of their names, then fill
// the members in their order. Only the structure converter keeps a cache on a descriptor.
class StructureShape final : public BindingTypeCache {
public:
    explicit StructureShape(const BindingTypeDescriptor& type) : keys(type.fields.size(), nullptr) {
        // Kept as long as the type: a few records, not worth a page each.
        members.UseHeapBlocks();
        members.MakeStructure();
        for (uint32_t index : type.fieldsByName) {
            const BindingField& field = type.fields[index];
            if (field.converter == nullptr) {
                continue;
            }
            // A member left out when empty would have to be taken out again.
            usable = usable && (field.flags & kBindingFieldOmitEmpty) == 0;
            flat = flat && HoldsNothingOfItsOwn(field.type.kind);
            // The names no tree owns: a copy of the layout holds them as they are, so that no
            // tree interns its type's names again.
            keys[index] = BindingAllocator::EternalString(field.name.data(), field.name.size(),
                                                          field.nameHash);
            (void)members.MemberByKey(keys[index]);
        }
    }

    BindingProperty members;
    // Each field's member name, by field index; two fields of one name share it.
    std::vector<const InternedString*> keys;
    bool usable = true;
    // No field's value holds elements or members of its own.
    bool flat = true;

private:
    static bool HoldsNothingOfItsOwn(BindingTypeKind kind) {
        return kind != BindingTypeKind::None && kind != BindingTypeKind::Object &&
               kind != BindingTypeKind::Vector && kind != BindingTypeKind::Struct &&
               kind != BindingTypeKind::Callback && kind != BindingTypeKind::Map;
    }
};

const StructureShape& ShapeOf(const BindingTypeDescriptor& type) {
    BindingTypeCache* cached = type.converterCache.load(std::memory_order_acquire);
    if (cached == nullptr) {
        auto made = std::make_unique<StructureShape>(type);
        // Two threads may make one at once; the first one kept serves both.
        if (type.converterCache.compare_exchange_strong(
                cached, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
            cached = made.release();
        }
    }
    return *static_cast<const StructureShape*>(cached);
}

// Calls visit(index, field, member) for each field with a converter, in the order of their
// names, with the member of its name in target, a structure laid out by the type's shape: the
// members come in the same order, and two fields of one name share one. Stops when visit returns
// false.
template <typename Visit>
void ForEachShapedMember(BindingProperty& target, const BindingTypeDescriptor* type,
                         const StructureShape& shape, Visit&& visit) {
    auto member = target.MemberBegin();
    const InternedString* previous = nullptr;
    for (uint32_t index : type->fieldsByName) {
        const BindingField& field = type->fields[index];
        if (field.converter == nullptr) {
            continue;
        }
        if (previous != nullptr && previous != shape.keys[index]) {
            ++member;
        }
        previous = shape.keys[index];
        if (!visit(index, field, *member)) {
            return;
        }
    }
}

// Fills a structure copied from the type's shape, the later of two fields of one name over the
// earlier.
void WriteShapedMembers(BindingResult& status, BindingProperty& target, const unsigned char* base,
                        const BindingTypeDescriptor* type, BindingRegistry* registry,
                        const StructureShape& shape) {
    ForEachShapedMember(target, type, shape,
                        [&](uint32_t index, const BindingField& field, auto& member) {
                            field.converter->WriteValue(status, member.second, base + field.offset,
                                                        field.type.descriptor, registry);
                            if (!status.IsOk()) {
                                ReportFirstFailureInTableOrder(status, base, type, registry, index);
                                return false;
                            }
                            return true;
                        });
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
    const auto* base = static_cast<const unsigned char*>(native);
    // Fields taken in the order of their names come after the members built before them, each
    // placed without a search; a field table built by hand has no such order and is taken as
    // it stands.
    const bool byName = type->fieldsByName.size() == type->fields.size();
    if (byName && target.Size() == 0) {
        const StructureShape& shape = ShapeOf(*type);
        if (shape.usable) {
            target.CopyFrom(shape.members);
            WriteShapedMembers(status, target, base, type, registry, shape);
            return;
        }
    }
    target.MakeStructure();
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

namespace {

// The members of target, laid out by the type's shape, written where they lie; false when a
// member's name is not its field's, with the members before it written already.
bool RewriteShapedMembers(BindingResult& status, BindingProperty& target, const unsigned char* base,
                          const BindingTypeDescriptor* type, BindingRegistry* registry,
                          const StructureShape& shape, const BindingProperty* kept) {
    BindingAllocator* allocator = target.GetAllocator();
    bool laidOut = true;
    ForEachShapedMember(
        target, type, shape, [&](uint32_t index, const BindingField& field, auto& member) {
            if (member.first != shape.keys[index]) {
                laidOut = false;
                return false;
            }
            BindingProperty& slot = member.second;
            if (&slot == kept) {
                return true;
            }
            // Each converter writes into an empty member, as in a new tree; a text held across that
            // keeps its record, which the same text then finds.
            const InternedString* held =
                slot.IsString() ? BindingAllocator::ShareString(slot.GetStringRecord()) : nullptr;
            slot.Destroy();
            field.converter->WriteValue(status, slot, base + field.offset, field.type.descriptor,
                                        registry);
            if (held != nullptr) {
                allocator->ReleaseString(held);
            }
            if (!status.IsOk()) {
                ReportFirstFailureInTableOrder(status, base, type, registry, index);
                return false;
            }
            return true;
        });
    return laidOut;
}

}  // namespace

void RewriteStructMembers(BindingResult& status, BindingProperty& target, const void* native,
                          const BindingTypeDescriptor* type, BindingRegistry* registry,
                          const BindingProperty* kept) {
    if (!status.IsOk()) {
        return;
    }
    const auto* base = static_cast<const unsigned char*>(native);
    // Same size and every member under its field's name: the type's layout, whose members the
    // same walk then writes.
    if (type != nullptr && type->fieldsByName.size() == type->fields.size()) {
        const StructureShape& shape = ShapeOf(*type);
        if (shape.usable && target.IsStructure() && target.Size() == shape.members.Size() &&
            RewriteShapedMembers(status, target, base, type, registry, shape, kept)) {
            return;
        }
    }
    target.Destroy();
    WriteStructMembers(status, target, native, type, registry);
}

bool IsFlatStructure(const BindingProperty& value, const BindingTypeDescriptor* type) {
    if (!value.IsStructure()) {
        return false;
    }
    if (type != nullptr && type->fieldsByName.size() == type->fields.size() &&
        ShapeOf(*type).flat) {
        return true;
    }
    const auto end = value.MemberEnd();
    for (auto member = value.MemberBegin(); member != end; ++member) {
        const BindingProperty& held = member->second;
        if ((held.IsCollection() || held.IsStructure()) && held.Size() != 0) {
            return false;
        }
    }
    return true;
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

/*
 * Copies, moves and compares whole value trees. CopyFrom and MoveFrom choose their way by who owns
 * the allocators and whether both values share one. CopyPayloadFrom assigns plain values and sends
 * records to CopyRecordFrom, which comes back to it for nested values. One CopyContext goes down
 * the whole descent, so its memo serves all levels. CopyPayloadFrom and TakePayloadOf can
 * overwrite the payload without freeing it, so the target must be new or destroyed beforehand.
 */
#include <new>
#include <utility>

#include "binding/value/binding_property.h"
#include "binding/value/internal/copy_context.h"
#include "binding/value/internal/value_records.h"

namespace Ostrel {

using Internal::BlobRecord;
using Internal::CollectionRecord;
using Internal::EnumRecord;
using Internal::NewRecord;
using Internal::StructureRecord;

namespace Internal {

void ConstructCopiedMember(CopyContext& context, BindingAllocator* target, Member* slot,
                           const Member& source) {
    auto* member = new (slot) Member(std::piecewise_construct,
                                     std::forward_as_tuple(context.Intern(target, source.first)),
                                     std::forward_as_tuple());
    // The allocator is set before the payload is copied, because CopyRecordFrom takes the member's
    // nested records from it.
    member->second.allocator_ = target;
    member->second.ownsAllocator_ = 0;
    member->second.CopyPayloadFrom(source.second, context);
}

}  // namespace Internal

using Internal::CopyContext;

// Hands over the record but not the allocator, so both values must belong to one tree. The source
// is left empty, so that the record does not end up with two holders.
void BindingProperty::TakePayloadOf(BindingProperty& source) {
    payload_ = source.payload_;
    type_ = source.type_;
    source.payload_.bits = 0;
    source.type_ = BindingPropertyType::Empty;
}

// Searches by address, not by equality, and through all levels below this value. The value itself
// does not count as contained.
bool BindingProperty::Contains(const BindingProperty& value) const {
    if (type_ == BindingPropertyType::Collection) {
        auto* elements = static_cast<const CollectionRecord*>(payload_.record);
        for (uint32_t i = 0; i < elements->count; ++i) {
            if (&elements->data[i] == &value || elements->data[i].Contains(value)) {
                return true;
            }
        }
    } else if (type_ == BindingPropertyType::Structure) {
        for (const auto& member : static_cast<const StructureRecord*>(payload_.record)->members) {
            if (&member.second == &value || member.second.Contains(value)) {
                return true;
            }
        }
    }
    return false;
}

void BindingProperty::CopyPayloadFrom(const BindingProperty& source, CopyContext& context) {
    // Relies on the order of the enumerators: types up to Float must keep their whole value in
    // payload_. A record type placed before Float would have only its pointer copied, and two
    // values would hold one record.
    if (source.type_ <= BindingPropertyType::Float) {
        payload_ = source.payload_;
        type_ = source.type_;
    } else {
        CopyRecordFrom(source, context);
    }
}

void BindingProperty::CopyRecordFrom(const BindingProperty& source, CopyContext& context) {
    switch (source.type_) {
        case BindingPropertyType::String: {
            auto* record = static_cast<const InternedString*>(source.payload_.record);
            // Intern returns the shared empty record before it looks at the target, so allocator_
            // will do here even when it is null.
            BindingAllocator* target = record == context.Empty() ? allocator_ : GetAllocator();
            SetRecord(BindingPropertyType::String,
                      const_cast<InternedString*>(context.Intern(target, record)));
            break;
        }
        case BindingPropertyType::Blob:
            SetRecord(BindingPropertyType::Blob,
                      NewRecord<BlobRecord>(
                          GetAllocator(), *static_cast<const BlobRecord*>(source.payload_.record)));
            break;
        case BindingPropertyType::Enum:
            SetRecord(BindingPropertyType::Enum,
                      NewRecord<EnumRecord>(
                          GetAllocator(), *static_cast<const EnumRecord*>(source.payload_.record)));
            break;
        case BindingPropertyType::Collection: {
            auto* from = static_cast<const CollectionRecord*>(source.payload_.record);
            MakeCollection();
            auto* to = static_cast<CollectionRecord*>(payload_.record);
            // Growing once to the full count keeps the array in place while the loop holds
            // references into it.
            to->Grow(from->count);
            for (uint32_t i = 0; i < from->count; ++i) {
                // Counted before the copy, so a partial array is still destroyed whole.
                BindingProperty& element = NewChild(&to->data[i]);
                to->count = i + 1;
                element.CopyPayloadFrom(from->data[i], context);
            }
            break;
        }
        case BindingPropertyType::Structure: {
            // The source's tree is cloned node for node, each member built in this tree by
            // the clone's allocator; the record then takes the nodes over.
            auto* from = static_cast<const StructureRecord*>(source.payload_.record);
            BindingAllocator* allocator = GetAllocator();
            BindingMemberMap clone(from->members,
                                   BindingMemberMap::allocator_type(allocator, &context));
            SetRecord(BindingPropertyType::Structure,
                      NewRecord<StructureRecord>(allocator, std::move(clone), allocator));
            break;
        }
        default:
            payload_ = source.payload_;
            type_ = source.type_;
            break;
    }
}

void BindingProperty::CopyFrom(const BindingProperty& source) {
    if (&source == this) {
        return;
    }
    // Two null allocators compare equal but do not make one tree, hence the null test.
    if (allocator_ != nullptr && allocator_ == source.allocator_) {
        // One tree: the source may lie inside this value or this value inside the source, so
        // the copy is finished before anything is destroyed.
        BindingProperty staged;
        AdoptAsChild(staged);
        CopyContext context(source.allocator_);
        staged.CopyPayloadFrom(source, context);
        // Take {a: 1} and copy the whole into its member a: staged holds {a: 1}, the old member is
        // destroyed, and the result is {a: {a: 1}}. Destroying first would lose the 1 before it
        // was read.
        Destroy();
        TakePayloadOf(staged);
        return;
    }
    Destroy();
    CopyContext context(source.allocator_);
    CopyPayloadFrom(source, context);
}

void BindingProperty::MoveFrom(BindingProperty& source) {
    if (&source == this) {
        return;
    }
    // Two owners trade payload and allocator together, so each record stays with the allocator it
    // came from. The source then holds this value's old content and destroys it.
    if (ownsAllocator_ != 0 && source.ownsAllocator_ != 0) {
        std::swap(payload_, source.payload_);
        std::swap(allocator_, source.allocator_);
        std::swap(type_, source.type_);
        source.Destroy();
        return;
    }
    if (allocator_ != nullptr && allocator_ == source.allocator_) {
        // One tree: the records can change hands without a copy. When this value lies inside
        // the source it goes with the source, which is left empty either way.
        if (source.Contains(*this)) {
            // This value is gone after the call, so nothing of it may be touched before the
            // return.
            source.Destroy();
            return;
        }
        BindingProperty staged;
        AdoptAsChild(staged);
        // The source may lie inside this value, so its record is taken out before the destruction.
        // Moving member a of {a: [1, 2], b: 3} into the whole leaves [1, 2].
        staged.TakePayloadOf(source);
        Destroy();
        TakePayloadOf(staged);
        return;
    }
    // Records cannot pass to another allocator, so this move costs a full copy, and the source is
    // emptied only after it has been read.
    Destroy();
    CopyContext context(source.allocator_);
    CopyPayloadFrom(source, context);
    source.Destroy();
}

bool BindingProperty::operator==(const BindingProperty& other) const {
    // Numbers are not converted: a signed 5 and an unsigned 5 differ.
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
        case BindingPropertyType::Empty:
            return true;
        case BindingPropertyType::Bool:
            return payload_.boolean == other.payload_.boolean;
        case BindingPropertyType::Signed:
        case BindingPropertyType::Unsigned:
            return payload_.uint == other.payload_.uint;
        case BindingPropertyType::Float:
            // NaN differs from itself, so a tree that holds one is unequal even to its own copy,
            // while 0.0 equals -0.0.
            return payload_.real == other.payload_.real;
        case BindingPropertyType::String: {
            auto* a = static_cast<const InternedString*>(payload_.record);
            auto* b = static_cast<const InternedString*>(other.payload_.record);
            // Records of different trees can hold the same text, so unlike pointers decide
            // nothing. The hash rules out most other texts cheaply, and the text settles a
            // collision.
            return a == b || (a->hash == b->hash && a->text == b->text);
        }
        case BindingPropertyType::Blob:
            return *static_cast<const BlobRecord*>(payload_.record) ==
                   *static_cast<const BlobRecord*>(other.payload_.record);
        case BindingPropertyType::Enum: {
            auto* a = static_cast<const EnumRecord*>(payload_.record);
            auto* b = static_cast<const EnumRecord*>(other.payload_.record);
            return a->type == b->type && a->value == b->value;
        }
        case BindingPropertyType::Collection: {
            auto* a = static_cast<const CollectionRecord*>(payload_.record);
            auto* b = static_cast<const CollectionRecord*>(other.payload_.record);
            if (a->count != b->count) {
                return false;
            }
            for (uint32_t i = 0; i < a->count; ++i) {
                if (a->data[i] != b->data[i]) {
                    return false;
                }
            }
            return true;
        }
        case BindingPropertyType::Structure: {
            const BindingMemberMap& a =
                static_cast<const StructureRecord*>(payload_.record)->members;
            const BindingMemberMap& b =
                static_cast<const StructureRecord*>(other.payload_.record)->members;
            if (a.size() != b.size()) {
                return false;
            }
            // The sizes are equal here, so y needs no end test. Both maps run in key order, which
            // makes the order of insertion irrelevant.
            for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
                if (x->first->text != y->first->text || x->second != y->second) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace Ostrel

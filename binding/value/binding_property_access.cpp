#include <cstdio>
#include <cstdlib>
#include <new>
#include <tuple>
#include <utility>

#include "binding/value/binding_property.h"
#include "binding/value/internal/value_records.h"
#include "platform/debug_output.h"

namespace Ostrel {

using Internal::CollectionRecord;
using Internal::StructureRecord;

namespace {

[[noreturn]] void ElementLimitExceeded() {
    static constexpr char kMessage[] =
        "BindingProperty: element index beyond the collection limit\n";
    Platform::OutputDebugText(kMessage);
    std::fputs(kMessage, stderr);
    std::abort();
}

}  // namespace

// The limit is tested on the 64-bit count, before the cast could cut off high bits. A count equal
// to the limit passes, though ElementAt refuses it as an index. A value that is no collection
// keeps its type, and true then means that nothing was reserved.
bool BindingProperty::Reserve(uint64_t count) {
    if (count > kMaxElementCount) {
        return false;
    }
    if (type_ == BindingPropertyType::Collection) {
        return static_cast<CollectionRecord*>(payload_.record)
            ->TryGrow(static_cast<uint32_t>(count));
    }
    return true;
}

BindingProperty& BindingProperty::ElementAt(uint32_t index) {
    if (index >= kMaxElementCount) {
        ElementLimitExceeded();
    }
    MakeCollection();
    auto* elements = static_cast<CollectionRecord*>(payload_.record);
    if (index >= elements->count) {
        elements->GrowFor(index + 1);
        // Fills the gap so that no slot below count is left unbuilt: with count 2 and index 5 the
        // loop makes children 2, 3, 4 and 5, and count ends at 6.
        while (elements->count <= index) {
            NewChild(&elements->data[elements->count++]);
        }
    }
    return elements->data[index];
}

// The array is full or the value is no collection yet.
BindingProperty& BindingProperty::AppendElementSlow() {
    if (type_ != BindingPropertyType::Collection) {
        return ElementAt(0);
    }
    auto* elements = static_cast<CollectionRecord*>(payload_.record);
    if (elements->count >= kMaxElementCount) {
        ElementLimitExceeded();
    }
    elements->GrowForAppend();
    return NewChild(&elements->data[elements->count++]);
}

// A null result still leaves the value a collection, because the conversion comes before both
// checks.
BindingProperty* BindingProperty::TryAppendElementSlow() {
    MakeCollection();
    auto* elements = static_cast<CollectionRecord*>(payload_.record);
    if (elements->count >= kMaxElementCount || !elements->TryGrowForAppend()) {
        return nullptr;
    }
    return &NewChild(&elements->data[elements->count++]);
}

// The reference that InternString returns passes to MemberOf, so it is not released here.
BindingProperty& BindingProperty::operator[](const char* name) {
    return MemberOf(GetAllocator()->InternString(name));
}

// The key is interned before anything else: the name may be this value's own text, which
// becoming a structure frees. Most calls add a member, so the key is then placed with one
// descent of the tree; a search followed by a hinted insertion compares texts about twice as
// often.
BindingProperty& BindingProperty::MemberOf(const InternedString* key) {
    MakeStructure();
    BindingMemberMap& members = static_cast<StructureRecord*>(payload_.record)->members;
    // A member already there drops the new node, and with it the extra reference to the key.
    auto [member, added] = members.emplace(std::piecewise_construct, std::forward_as_tuple(key),
                                           std::forward_as_tuple());
    // A member already there keeps its value and needs no adopting.
    if (added) {
        AdoptAsChild(member->second);
    }
    return member->second;
}

const BindingProperty& BindingProperty::GetElement(uint64_t index) const {
    if (type_ != BindingPropertyType::Collection) {
        return EmptyValue();
    }
    auto* elements = static_cast<const CollectionRecord*>(payload_.record);
    // The index stays 64 bits wide in the comparison: 4294967296 on three elements gives the empty
    // value, where a cast to 32 bits would give element 0.
    return index < elements->count ? elements->data[index] : EmptyValue();
}

const BindingProperty& BindingProperty::FindMember(const char* name) const {
    if (type_ != BindingPropertyType::Structure) {
        return EmptyValue();
    }
    const BindingMemberMap& members = static_cast<const StructureRecord*>(payload_.record)->members;
    auto found = members.find(name == nullptr ? "" : name);
    return found == members.end() ? EmptyValue() : found->second;
}

// Tells a missing member from one that holds an empty value; the two look alike through
// FindMember.
bool BindingProperty::HasMember(const char* name) const {
    if (type_ != BindingPropertyType::Structure) {
        return false;
    }
    const BindingMemberMap& members = static_cast<const StructureRecord*>(payload_.record)->members;
    return members.find(name == nullptr ? "" : name) != members.end();
}

BindingProperty::MemberIterator BindingProperty::MemberBegin() {
    if (type_ != BindingPropertyType::Structure) {
        return MemberIterator();
    }
    return MemberIterator(static_cast<StructureRecord*>(payload_.record)->members.begin());
}

BindingProperty::MemberIterator BindingProperty::MemberEnd() {
    if (type_ != BindingPropertyType::Structure) {
        return MemberIterator();
    }
    return MemberIterator(static_cast<StructureRecord*>(payload_.record)->members.end());
}

BindingProperty::ConstMemberIterator BindingProperty::MemberBegin() const {
    if (type_ != BindingPropertyType::Structure) {
        return ConstMemberIterator();
    }
    return ConstMemberIterator(
        static_cast<const StructureRecord*>(payload_.record)->members.begin());
}

BindingProperty::ConstMemberIterator BindingProperty::MemberEnd() const {
    if (type_ != BindingPropertyType::Structure) {
        return ConstMemberIterator();
    }
    return ConstMemberIterator(static_cast<const StructureRecord*>(payload_.record)->members.end());
}

}  // namespace Ostrel

#include <tuple>
#include <utility>

#include "binding/value/binding_property.h"
#include "binding/value/internal/value_records.h"

// Apart from the other member access: the hinted insertion's code, in the same file, would keep
// the compiler from inlining the search that operator[] takes for every member a reader adds.

namespace Ostrel {

using Internal::StructureRecord;

BindingProperty& BindingProperty::MemberInOrder(const char* name, size_t length, uint32_t hash) {
    // Interned first, as in operator[].
    const InternedString* key = GetAllocator()->InternHashed(name, length, hash);
    MakeStructure();
    BindingMemberMap& members = static_cast<StructureRecord*>(payload_.record)->members;
    const size_t before = members.size();
    // With the end as hint the map compares the key with its last one alone, and searches only
    // when the key does not come after it. A member already there drops the new node and its key.
    auto member = members.emplace_hint(members.end(), std::piecewise_construct,
                                       std::forward_as_tuple(key), std::forward_as_tuple());
    if (members.size() != before) {
        AdoptAsChild(member->second);
    }
    return member->second;
}

}  // namespace Ostrel

#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "binding/value/binding_allocator.h"
#include "binding/value/internal/pool_allocator.h"

namespace Ostrel {

class BindingProperty;

namespace Internal {

class CopyContext;

using Member = std::pair<const InternedString* const, BindingProperty>;

// Builds a member of the copy's target tree from a member of its source (binding_property_copy).
void ConstructCopiedMember(CopyContext& context, BindingAllocator* target, Member* slot,
                           const Member& source);

// The member map's allocator: nodes from the tree's pool, and dropping a member also releases
// its interned key. Destroying the map is then one pass over its nodes that frees each key,
// value and node together, instead of a walk in key order followed by the map's own teardown.
//
// An allocator made for a copy also carries the copy's context: copying a map through it clones
// the source's tree shape, with no key comparison and no rebalancing, and builds each member
// in the target tree. Such a map only lives during the copy; its nodes are then taken over by a
// map with a plain allocator, which compares equal.
template <typename T>
class MemberAllocator : public PoolAllocator<T> {
public:
    explicit MemberAllocator(BindingAllocator* allocator, CopyContext* copy = nullptr)
        : PoolAllocator<T>(allocator), copy_(copy) {}
    template <typename U>
    MemberAllocator(const MemberAllocator<U>& other)
        : PoolAllocator<T>(other.Allocator()), copy_(other.Copy()) {}

    CopyContext* Copy() const { return copy_; }

    void construct(Member* slot, const Member& source) {
        if (copy_ == nullptr) {
            // A member copied as a plain pair would make its value a root of another tree.
            std::abort();
        }
        ConstructCopiedMember(*copy_, this->Allocator(), slot, source);
    }

    template <typename U>
    void destroy(U* object) {
        if constexpr (std::is_same_v<U, Member>) {
            const InternedString* key = object->first;
            std::destroy_at(object);
            this->Allocator()->ReleaseString(key);
        } else {
            std::destroy_at(object);
        }
    }

private:
    CopyContext* copy_;
};

}  // namespace Internal
}  // namespace Ostrel

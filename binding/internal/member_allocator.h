#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "binding/binding_allocator.h"
#include "binding/internal/pool_allocator.h"

namespace Ostrel {

class BindingProperty;

namespace internal {

// The member map's allocator: nodes from the tree's pool, and dropping a member also releases
// its interned key. Destroying the map is then one pass over its nodes that frees each key,
// value and node together, instead of a walk in key order followed by the map's own teardown.
template <typename T>
class MemberAllocator : public PoolAllocator<T> {
public:
    using Member = std::pair<const InternedString* const, BindingProperty>;

    explicit MemberAllocator(BindingAllocator* allocator) : PoolAllocator<T>(allocator) {}
    template <typename U>
    MemberAllocator(const MemberAllocator<U>& other) : PoolAllocator<T>(other.Allocator()) {}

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
};

}  // namespace internal
}  // namespace Ostrel

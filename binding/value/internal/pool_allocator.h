#pragma once

#include <cstddef>
#include <cstdint>

#include "binding/value/internal/heap_allocator.h"
#include "binding/value/internal/size_class.h"

namespace Ostrel {

class BindingAllocator;

namespace Internal {

// Templates so that the calls resolve where the tree's allocator is complete, and inline there.
template <typename Allocator>
void* PoolAllocate(Allocator* allocator, uint32_t size) {
    return allocator->Allocate(size);
}

template <typename Allocator>
void PoolFree(Allocator* allocator, void* block, uint32_t size) {
    allocator->Free(block, size);
}

// Binds a node-based container to a tree's allocator: single objects (nodes) come from the pool,
// arrays (bucket tables) and anything too large for the pool from the counted heap. A release
// goes back the way its request came, decided by the same count and type.
template <typename T>
class PoolAllocator {
public:
    using value_type = T;

    explicit PoolAllocator(BindingAllocator* allocator) : allocator_(allocator) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : allocator_(other.Allocator()) {}

    T* allocate(size_t count) {
        if constexpr (kPooled) {
            if (count == 1) {
                return static_cast<T*>(PoolAllocate(allocator_, sizeof(T)));
            }
        }
        return HeapAllocator<T>().allocate(count);
    }

    void deallocate(T* block, size_t count) {
        if constexpr (kPooled) {
            if (count == 1) {
                PoolFree(allocator_, block, sizeof(T));
                return;
            }
        }
        HeapAllocator<T>().deallocate(block, count);
    }

    BindingAllocator* Allocator() const { return allocator_; }

    template <typename U>
    bool operator==(const PoolAllocator<U>& other) const {
        return allocator_ == other.Allocator();
    }

private:
    static constexpr bool kPooled =
        sizeof(T) <= kMaxPooledSize && alignof(T) <= kMaxPooledAlignment;

    BindingAllocator* allocator_;
};

}  // namespace Internal
}  // namespace Ostrel

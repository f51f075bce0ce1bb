/*
 * Lets containers take their memory from MemAlloc and MemFree. The allocator holds no state, so
 * one instance can free what another allocated, and a failed request aborts instead of throwing.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/memory.h"

namespace Ostrel::Internal {

// A standard allocator over the counted heap, for the binding layer's own containers.
template <typename T>
struct HeapAllocator {
    using value_type = T;

    HeapAllocator() = default;
    template <typename U>
    HeapAllocator(const HeapAllocator<U>&) {}

    T* allocate(size_t count) {
        // Keeps the cast below from cutting the byte count: for an 8-byte T the largest count is
        // 536870911.
        if (count > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
            std::abort();
        }
        void* block = MemAlloc(static_cast<uint32_t>(count * sizeof(T)));
        if (block == nullptr) {
            std::abort();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { MemFree(block); }

    template <typename U>
    bool operator==(const HeapAllocator<U>&) const {
        return true;
    }
};

}  // namespace Ostrel::Internal

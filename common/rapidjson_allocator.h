#pragma once

#include <cstddef>
#include <cstdint>

#include "common/memory.h"

namespace Ostrel {

// RapidJSON's allocator concept over the plugin's memory layer, so every RapidJSON reader's and
// writer's buffers are counted with the rest of the plugin's heap. A size the layer cannot express
// fails like an exhausted heap.
class RapidJsonMemoryAllocator {
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size) {
        if (size == 0 || size > UINT32_MAX) {
            return nullptr;
        }
        return MemAlloc(static_cast<uint32_t>(size));
    }

    void* Realloc(void* block, size_t /*oldSize*/, size_t newSize) {
        if (newSize == 0) {
            MemFree(block);
            return nullptr;
        }
        if (newSize > UINT32_MAX) {
            return nullptr;
        }
        return MemRealloc(block, static_cast<uint32_t>(newSize));
    }

    static void Free(void* block) { MemFree(block); }
};

}  // namespace Ostrel

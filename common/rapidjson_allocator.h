#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/memory.h"

namespace Ostrel {

// RapidJSON's allocator concept over the plugin's memory layer, so every RapidJSON reader's and
// writer's buffers are counted with the rest of the plugin's heap. RapidJSON's stack writes
// through whatever block it gets, unchecked: a refused block (or a size the layer cannot express)
// must never come back as null, so it ends the process as an exhausted heap does elsewhere in the
// tree. ParseJson is set up to need no stack at all.
class RapidJsonMemoryAllocator {
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size) {
        if (size == 0) {
            return nullptr;
        }
        return Granted(size > UINT32_MAX ? nullptr : MemAlloc(static_cast<uint32_t>(size)));
    }

    void* Realloc(void* block, size_t /*oldSize*/, size_t newSize) {
        if (newSize == 0) {
            MemFree(block);
            return nullptr;
        }
        return Granted(newSize > UINT32_MAX ? nullptr
                                            : MemRealloc(block, static_cast<uint32_t>(newSize)));
    }

    static void Free(void* block) { MemFree(block); }

private:
    static void* Granted(void* block) {
        if (block == nullptr) [[unlikely]] {
            std::abort();
        }
        return block;
    }
};

}  // namespace Ostrel

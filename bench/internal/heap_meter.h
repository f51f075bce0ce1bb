#pragma once

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>

#include <cstdint>

#include "binding/value/binding_pool.h"
#include "common/memory.h"

namespace Ostrel::Bench {

// What building one object cost: the counted heap's peak while it was built, what it still holds
// afterwards, and the pool regions (64 KB each, outside the counted heap) it holds.
struct HeapFigures {
    uint64_t peakBytes = 0;
    uint64_t retainedBytes = 0;
    uint32_t regions = 0;
};

// Restarts the memory layer's counters; nothing counted may be alive across the restart, or the
// figures after it are meaningless.
void RestartCounters();
HeapFigures ReadFigures();

// Builds with make (which returns the object), reads the figures, then drops the object. Runs
// make once beforehand so that one-time growth (the pool's page map) does not count.
template <typename Make>
HeapFigures MeasureHeap(Make make) {
    { auto warm = make(); }
    RestartCounters();
    auto object = make();
    return ReadFigures();
}

// RapidJSON's allocator interface over the counted heap, so that a Document is measured by the
// same counters as our trees.
struct CountedHeapAllocator {
    static const bool kNeedFree = true;
    void* Malloc(size_t size) {
        return size != 0 ? MemAlloc(static_cast<uint32_t>(size)) : nullptr;
    }
    void* Realloc(void* block, size_t, size_t size) {
        if (size == 0) {
            MemFree(block);
            return nullptr;
        }
        return MemRealloc(block, static_cast<uint32_t>(size));
    }
    static void Free(void* block) { MemFree(block); }
};

using CountedDocument = rapidjson::GenericDocument<
    rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CountedHeapAllocator>, CountedHeapAllocator>;

}  // namespace Ostrel::Bench

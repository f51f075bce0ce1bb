#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KIV_POISON_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_POISON_POOL 1
#endif
#endif

#if defined(KIV_POISON_POOL)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace Ostrel::Internal {

// Under AddressSanitizer, free pool blocks are poisoned, so a value or string used after it was
// destroyed is reported like a heap use-after-free. Poisoning may cover less than asked and
// unpoisoning more, never the other way, so live neighbours are never flagged.
inline void PoisonBlock([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#if defined(KIV_POISON_POOL)
    ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

inline void UnpoisonBlock([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#if defined(KIV_POISON_POOL)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

// The leak checker scans the heap, stacks and globals, not mapped memory, and pool pages hold
// the only pointers to some heap blocks (long texts, element arrays, string sets). A region is
// scanned from its mapping to its unmapping, so that the blocks of live trees are not reported.
inline void ScanRegionForPointers([[maybe_unused]] void* region, [[maybe_unused]] size_t size) {
#if defined(KIV_POISON_POOL)
    __lsan_register_root_region(region, size);
#endif
}

inline void StopScanningRegion([[maybe_unused]] void* region, [[maybe_unused]] size_t size) {
#if defined(KIV_POISON_POOL)
    __lsan_unregister_root_region(region, size);
#endif
}

}  // namespace Ostrel::Internal

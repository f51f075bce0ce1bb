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

}  // namespace Ostrel::Internal

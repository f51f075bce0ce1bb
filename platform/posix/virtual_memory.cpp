#include "platform/virtual_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace Ostrel::Platform {

namespace {

constexpr int kReadWrite = PROT_READ | PROT_WRITE;

#if defined(MAP_POPULATE)
// A region is about to be written through: committing it in the mapping call costs one entry
// into the kernel instead of a fault for every page.
constexpr int kCommitFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
#else
constexpr int kCommitFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#endif

// Bases of regions given back lately. A program that builds and drops trees in a loop gets the
// same aligned addresses free again, and mapping one of those directly takes one call instead of
// four. Only a guess: a slot may be stale or taken, and then the mapping just fails.
constexpr uint32_t kRememberedBases = 64;
std::atomic<uintptr_t> g_releasedBases[kRememberedBases];

void RememberReleased(uintptr_t base) {
    for (std::atomic<uintptr_t>& slot : g_releasedBases) {
        uintptr_t empty = 0;
        if (slot.compare_exchange_strong(empty, base, std::memory_order_relaxed)) {
            return;
        }
    }
}

uintptr_t TakeReleased() {
    for (std::atomic<uintptr_t>& slot : g_releasedBases) {
        if (slot.load(std::memory_order_relaxed) != 0) {
            uintptr_t base = slot.exchange(0, std::memory_order_relaxed);
            if (base != 0) {
                return base;
            }
        }
    }
    return 0;
}

void* MapAtReleased([[maybe_unused]] size_t size) {
#if defined(MAP_FIXED_NOREPLACE)
    for (uintptr_t base = TakeReleased(); base != 0; base = TakeReleased()) {
        if ((base & (size - 1)) != 0) {
            // Freed by a region of a smaller size: no use for this one.
            continue;
        }
        void* wanted = reinterpret_cast<void*>(base);
        void* mapped = mmap(wanted, size, kReadWrite, kCommitFlags | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped == wanted) {
            return mapped;
        }
        if (mapped != MAP_FAILED) {
            // Kernels that predate the flag take the address as a mere hint.
            munmap(mapped, size);
            return nullptr;
        }
    }
#endif
    return nullptr;
}

}  // namespace

void* MapAlignedRegion(size_t size) {
    if (void* mapped = MapAtReleased(size)) {
        return mapped;
    }
    // mmap only promises page alignment: reserve twice the size without backing, commit the part
    // that starts on a multiple of the size, and give back the ends.
    size_t span = size * 2;
    void* reserved =
        mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(reserved);
    uintptr_t base = (start + size - 1) & ~(static_cast<uintptr_t>(size) - 1);
    void* committed =
        mmap(reinterpret_cast<void*>(base), size, kReadWrite, kCommitFlags | MAP_FIXED, -1, 0);
    if (committed == MAP_FAILED) {
        munmap(reserved, span);
        return nullptr;
    }
    if (base > start) {
        munmap(reserved, base - start);
    }
    uintptr_t end = start + span;
    if (end > base + size) {
        munmap(reinterpret_cast<void*>(base + size), end - (base + size));
    }
    return committed;
}

void UnmapRegion(void* base, size_t size) {
    if (base != nullptr && munmap(base, size) == 0) {
        RememberReleased(reinterpret_cast<uintptr_t>(base));
    }
}

}  // namespace Ostrel::Platform

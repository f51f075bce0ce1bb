#include "platform/virtual_memory.h"

#include <sys/mman.h>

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

}  // namespace

void* MapAlignedRegion(size_t size) {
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
    if (base != nullptr) {
        munmap(base, size);
    }
}

}  // namespace Ostrel::Platform

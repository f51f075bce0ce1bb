#include "platform/virtual_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace Ostrel::Platform {

void* MapAlignedRegion(size_t size) {
    // mmap only promises page alignment: map twice the size and trim the ends so that what
    // remains starts on a multiple of the size.
    size_t span = size * 2;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t base = (start + size - 1) & ~(static_cast<uintptr_t>(size) - 1);
    if (base > start) {
        munmap(mapped, base - start);
    }
    uintptr_t end = start + span;
    if (end > base + size) {
        munmap(reinterpret_cast<void*>(base + size), end - (base + size));
    }
    return reinterpret_cast<void*>(base);
}

void UnmapRegion(void* base, size_t size) {
    if (base != nullptr) {
        munmap(base, size);
    }
}

}  // namespace Ostrel::Platform

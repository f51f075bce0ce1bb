#include "platform/virtual_memory.h"

#include <windows.h>

#include <cstdint>

namespace Ostrel::Platform {

void* MapAlignedRegion(size_t size) {
    // Reservations start on 64 KB boundaries, which is alignment enough for the smallest regions.
    void* region = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region == nullptr || (reinterpret_cast<uintptr_t>(region) & (size - 1)) == 0) {
        return region;
    }
    VirtualFree(region, 0, MEM_RELEASE);
    // A larger one: find an aligned base inside a reservation of twice the size, give the
    // reservation back and take the base at once. Another thread may take the range in between,
    // so try a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        void* reserved = VirtualAlloc(nullptr, size * 2, MEM_RESERVE, PAGE_NOACCESS);
        if (reserved == nullptr) {
            return nullptr;
        }
        const uintptr_t start = reinterpret_cast<uintptr_t>(reserved);
        const uintptr_t base = (start + size - 1) & ~(static_cast<uintptr_t>(size) - 1);
        VirtualFree(reserved, 0, MEM_RELEASE);
        region = VirtualAlloc(reinterpret_cast<void*>(base), size, MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE);
        if (region != nullptr) {
            return region;
        }
    }
    return nullptr;
}

void UnmapRegion(void* base, size_t size) {
    (void)size;
    if (base != nullptr) {
        VirtualFree(base, 0, MEM_RELEASE);
    }
}

}  // namespace Ostrel::Platform

#pragma once

#include <cstddef>

namespace Ostrel::Platform {

// Whole regions of read-write memory straight from the operating system (VirtualAlloc and
// VirtualFree on Windows), outside the counted heap. A region's base is aligned to its size,
// which must be a power of two of at least 64 KB, so that any address inside it finds the base by
// masking. Returns null when the system refuses.
void* MapAlignedRegion(size_t size);

// Gives back a region from MapAlignedRegion, whole; size is the size it was mapped with.
void UnmapRegion(void* base, size_t size);

}  // namespace Ostrel::Platform

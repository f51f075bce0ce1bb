#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrel::internal {

// The pool's geometry. Pages are 4 KB and come from 64 KB regions aligned to their size, so the
// page of any block outside an inline page is its address with the low 12 bits cleared.
inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kInlinePageSize = 144;
inline constexpr uint32_t kRegionSize = 65536;
inline constexpr uint32_t kPagesPerRegion = kRegionSize / kPageSize;
inline constexpr uint32_t kSizeClassCount = 18;
inline constexpr uint32_t kSizeClassGranularity = 4;
inline constexpr uint32_t kMaxPooledSize = kSizeClassCount * kSizeClassGranularity;
// The strictest alignment a pooled record may ask for; blocks of a class whose size is a
// multiple of it start on such a boundary.
inline constexpr size_t kMaxPooledAlignment = 8;

// Starts every page, inline or not. Free blocks hold, in their first two bytes, the number of
// the next free block; numbers are byte offsets divided by the block size, and since number 0
// always lies inside the header it ends the chain.
struct PageHeader {
    PageHeader* next;
    PageHeader* previous;
    uint16_t size;
    uint16_t used;
    uint16_t firstFree;
};

inline constexpr uint32_t kPageHeaderSize = sizeof(PageHeader);
static_assert(sizeof(void*) != 4 || kPageHeaderSize == 16);

// Block numbers below this one overlap the header.
constexpr uint32_t FirstBlock(uint32_t blockSize) {
    return (kPageHeaderSize + blockSize - 1) / blockSize;
}

constexpr uint32_t BlocksPerPage(uint32_t blockSize, uint32_t pageSize) {
    return pageSize / blockSize - FirstBlock(blockSize);
}

// Every class must have room for at least one block in its inline page, or the page list breaks.
static_assert(BlocksPerPage(kMaxPooledSize, kInlinePageSize) >= 1);
static_assert(kPageSize / kSizeClassGranularity <= 0xFFFFu, "block numbers are 16-bit");

constexpr uint32_t SizeClassIndex(uint32_t size) {
    return (size + kSizeClassGranularity - 1) / kSizeClassGranularity - 1;
}

constexpr uint32_t ClassBlockSize(uint32_t index) { return (index + 1) * kSizeClassGranularity; }

// One block size: the list of its pages that still have a free block, and the class's own
// inline page, which heads the list at the start and never goes back to the supply.
struct SizeClass {
    PageHeader* current;
    alignas(kMaxPooledAlignment) unsigned char inlinePage[kInlinePageSize];

    PageHeader* InlinePage() { return reinterpret_cast<PageHeader*>(inlinePage); }
    const PageHeader* InlinePage() const { return reinterpret_cast<const PageHeader*>(inlinePage); }
    // Compared as integers: the block may belong to any other page.
    bool HoldsInline(const void* block) const {
        uintptr_t address = reinterpret_cast<uintptr_t>(block);
        uintptr_t start = reinterpret_cast<uintptr_t>(inlinePage);
        return address - start < kInlinePageSize;
    }
};

// Lays the free chain over a fresh page and makes it the class's current page.
void SetUpPage(SizeClass& sizeClass, PageHeader* page, uint32_t blockSize, uint32_t pageSize);

}  // namespace Ostrel::internal

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "binding/value/internal/poison.h"

namespace Ostrel::Internal {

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
// always lies inside the header it ends the chain. The chain holds the blocks given back; the
// blocks never handed out yet follow from `fresh` on, in address order, so that a new page needs
// no chain laid over it (0: none left).
struct PageHeader {
    PageHeader* next;
    PageHeader* previous;
    uint16_t size;
    uint16_t used;
    uint16_t firstFree;
    uint16_t fresh;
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

// A block's number is its byte offset divided by the block size. The pool finds it with a multiply
// and a shift by a per-class factor instead of a division, on every free.
inline constexpr uint32_t kBlockNumberShift = 20;

constexpr std::array<uint32_t, kSizeClassCount> MakeBlockNumberFactors() {
    std::array<uint32_t, kSizeClassCount> factors{};
    for (uint32_t i = 0; i < kSizeClassCount; ++i) {
        uint32_t blockSize = ClassBlockSize(i);
        factors[i] = ((1u << kBlockNumberShift) + blockSize - 1) / blockSize;
    }
    return factors;
}

inline constexpr std::array<uint32_t, kSizeClassCount> kBlockNumberFactors =
    MakeBlockNumberFactors();

constexpr uint32_t BlockNumber(uint32_t offset, uint32_t index) {
    return (offset * kBlockNumberFactors[index]) >> kBlockNumberShift;
}

// The factors must agree with a true division for every offset up to the page's end, without
// overflow.
constexpr bool BlockNumbersExact() {
    for (uint32_t i = 0; i < kSizeClassCount; ++i) {
        if (uint64_t{kPageSize} * kBlockNumberFactors[i] > 0xFFFFFFFFu) {
            return false;
        }
        for (uint32_t offset = 0; offset <= kPageSize; ++offset) {
            if (BlockNumber(offset, i) != offset / ClassBlockSize(i)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(BlockNumbersExact());

// One block size: the list of its pages that still have a free block, and the class's own
// inline page, which heads the list from the class's first block on (until then its size is 0
// and the list empty) and never goes back to the supply. Full pages are in a list of their own,
// so that a tree's end can give back every page at once without freeing its blocks one by one.
struct SizeClass {
    PageHeader* current;
    PageHeader* full;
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

// Sets a fresh page up, every block still to be handed out, and makes it the class's current page.
void SetUpPage(SizeClass& sizeClass, PageHeader* page, uint32_t blockSize, uint32_t pageSize);

// The page of a block of this class: its inline page, or its address with the low 12 bits cleared.
inline PageHeader* PageOfBlock(SizeClass& sizeClass, void* block) {
    if (sizeClass.HoldsInline(block)) {
        return sizeClass.InlinePage();
    }
    return reinterpret_cast<PageHeader*>(reinterpret_cast<uintptr_t>(block) &
                                         ~static_cast<uintptr_t>(kPageSize - 1));
}

// The block-level steps, inline because every record of a tree passes through them; only a
// page changing hands leaves them. Takes the first free block of the class's current page, or
// gives null when the class has no page with a free block.
inline void* TakeBlock(SizeClass& sizeClass, uint32_t index) {
    PageHeader* page = sizeClass.current;
    if (page == nullptr) {
        return nullptr;
    }
    uint32_t blockSize = ClassBlockSize(index);
    unsigned char* block;
    if (page->firstFree != 0) {
        block = reinterpret_cast<unsigned char*>(page) + page->firstFree * blockSize;
        UnpoisonBlock(block, blockSize);
        // Blocks are at least 4-byte aligned, so the 16-bit link is always aligned.
        page->firstFree = *reinterpret_cast<uint16_t*>(block);
    } else {
        const uint32_t number = page->fresh;
        block = reinterpret_cast<unsigned char*>(page) + number * blockSize;
        UnpoisonBlock(block, blockSize);
        page->fresh = number + 1 < BlockNumber(page->size, index)
                          ? static_cast<uint16_t>(number + 1)
                          : uint16_t{0};
    }
    ++page->used;
    if (page->firstFree == 0 && page->fresh == 0) {
        // A full page moves to the head of the full list.
        PageHeader* rest = page->next;
        sizeClass.current = rest;
        if (rest != nullptr) {
            rest->previous = nullptr;
        }
        page->next = sizeClass.full;
        page->previous = nullptr;
        if (sizeClass.full != nullptr) {
            sizeClass.full->previous = page;
        }
        sizeClass.full = page;
    }
    return block;
}

// Gives a block back to its page. Returns the page when that left it empty and it must go back
// to the supply (never the inline page), null otherwise.
inline PageHeader* ReturnBlock(SizeClass& sizeClass, uint32_t index, PageHeader* page,
                               void* block) {
    if (page->firstFree == 0 && page->fresh == 0) {
        // A full page leaves the full list and heads the list again.
        if (page->previous != nullptr) {
            page->previous->next = page->next;
        } else {
            sizeClass.full = page->next;
        }
        if (page->next != nullptr) {
            page->next->previous = page->previous;
        }
        PageHeader* head = sizeClass.current;
        page->previous = nullptr;
        page->next = head;
        if (head != nullptr) {
            head->previous = page;
        }
        sizeClass.current = page;
    }
    uint32_t offset = static_cast<uint32_t>(static_cast<unsigned char*>(block) -
                                            reinterpret_cast<unsigned char*>(page));
    *static_cast<uint16_t*>(block) = page->firstFree;
    PoisonBlock(block, ClassBlockSize(index));
    page->firstFree = static_cast<uint16_t>(BlockNumber(offset, index));
    --page->used;
    if (page->used == 0 && page != sizeClass.InlinePage()) {
        return page;
    }
    return nullptr;
}

}  // namespace Ostrel::Internal

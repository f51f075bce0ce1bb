/*
 * Feeds the size classes of all trees with pages cut from mapped regions. Allocate sets up a page
 * when a class has no current one, and a page whose last block returns goes back through
 * GiveBackEmptyPage. A region is in regionsWithFreePages_ while some of its pages are out and some
 * free, in neither list while all are out, and in keptRegions_ or unmapped once all are back. The
 * page map leads from a page's address to its region. These tables and counters are guarded by the
 * pool's lock, while a size class belongs to one allocator and is changed without it.
 */
#include "binding/value/binding_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "binding/value/binding_allocator.h"
#include "binding/value/internal/poison.h"
#include "binding/value/pool_observer.h"
#include "platform/shared_library.h"
#include "platform/virtual_memory.h"

namespace Ostrel {

using Internal::PageHeader;
using Internal::SizeClass;

namespace Internal {

void SetUpPage(SizeClass& sizeClass, PageHeader* page, uint32_t blockSize, uint32_t pageSize) {
    // The memory may still carry poison from an earlier use, so this must come before the header
    // is cleared.
    UnpoisonBlock(page, pageSize);
    std::memset(page, 0, kPageHeaderSize);
    page->size = static_cast<uint16_t>(pageSize);
    const uint32_t first = FirstBlock(blockSize);
    // Blocks lie at multiples of their size from the page's start. A 4096-byte page of 72-byte
    // blocks ends at index 56, leaving its last 64 bytes unused.
    const uint32_t end = pageSize / blockSize;
    page->fresh = static_cast<uint16_t>(first);
    unsigned char* firstByte = reinterpret_cast<unsigned char*>(page) + first * blockSize;
    PoisonBlock(firstByte, (end - first) * blockSize);
    // Replaces the list head without linking the old one; Allocate calls this only while current
    // is null, so no page is lost.
    sizeClass.current = page;
}

}  // namespace Internal

namespace {

const PoolObserver* FindOfferedObserver() {
    auto* function = reinterpret_cast<PoolObserverFunction>(
        Platform::FindMainProgramSymbol(kPoolObserverSymbol));
    return function != nullptr ? function() : nullptr;
}

}  // namespace

// The free pages work as a stack, taken from and returned to the back. Room for a whole region is
// reserved at mapping, so returning a page needs no allocation.
struct BindingPool::Region {
    unsigned char* base;
    std::vector<unsigned char*, Internal::HeapAllocator<unsigned char*>> freePages;
};

BindingPool& BindingPool::Global() {
    // Never destroyed: trees may still give pages back from static destructors. The library's
    // unload frees only the tables (ReleaseTables).
    alignas(BindingPool) static unsigned char storage[sizeof(BindingPool)];
    // The static's initialisation runs once even with several threads, so the observer is looked
    // up a single time.
    static BindingPool* pool = new (storage) BindingPool();
    return *pool;
}

BindingPool::BindingPool()
    : pages_(8),
      regionsWithFreePages_(8),
      pagesOut_(0),
      regionsMapped_(0),
      observer_(AcceptPoolObserver(FindOfferedObserver())) {
    pages_.max_load_factor(1.0f);
    regionsWithFreePages_.max_load_factor(1.0f);
}

// Runs with the lock held, so the two figures belong together and reach the observer in the order
// of the changes.
void BindingPool::Report() const {
    if (observer_ != nullptr) {
        observer_->changed(this, pagesOut_, regionsMapped_);
    }
}

void* BindingPool::Allocate(BindingAllocator& allocator, uint32_t size) {
    uint32_t index = Internal::SizeClassIndex(size);
    SizeClass& sizeClass = allocator.SizeClasses()[index];
    if (sizeClass.current == nullptr) {
        // The inline page is used first; a class whose blocks fit in it never takes the pool's
        // lock.
        if (sizeClass.InlinePage()->size == 0) {
            Internal::SetUpPage(sizeClass, sizeClass.InlinePage(), Internal::ClassBlockSize(index),
                                Internal::kInlinePageSize);
        } else {
            Internal::SetUpPage(sizeClass, static_cast<PageHeader*>(Global().AcquirePage()),
                                Internal::ClassBlockSize(index), Internal::kPageSize);
        }
    }
    return Internal::TakeBlock(sizeClass, index);
}

void BindingPool::GiveBackEmptyPage(SizeClass& sizeClass, PageHeader* page) {
    if (page->previous != nullptr) {
        page->previous->next = page->next;
    } else {
        // A page without a predecessor is the head of the list. If it was the only one, current
        // becomes null and the next Allocate sets up a page.
        sizeClass.current = page->next;
    }
    if (page->next != nullptr) {
        page->next->previous = page->previous;
    }
    // Released only after unlinking, because the page may then be unmapped or given to another
    // tree.
    Global().ReleasePage(page);
}

namespace {

// Pages are handed out from a region's base upward: the last one pushed goes first.
template <typename Pages>
void FillFreePages(Pages& freePages, unsigned char* base) {
    freePages.clear();
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping. With
    // 16 pages, offset 61440 is pushed first and offset 0 last.
    for (uint32_t i = Internal::kPagesPerRegion; i-- > 0;) {
        freePages.push_back(base + i * Internal::kPageSize);
    }
}

}  // namespace

// The region must be aligned, since a block's page is found by clearing low address bits. Its
// record lives apart, in the counted heap.
BindingPool::Region* BindingPool::MapNewRegion() {
    void* mapped = Platform::MapAlignedRegion(Internal::kRegionSize);
    if (mapped == nullptr) {
        std::abort();
    }
    void* record = MemAlloc(sizeof(Region));
    if (record == nullptr) {
        std::abort();
    }
    Region* region = new (record) Region{static_cast<unsigned char*>(mapped), {}};
    region->freePages.reserve(Internal::kPagesPerRegion);
    FillFreePages(region->freePages, region->base);
    for (unsigned char* page : region->freePages) {
        pages_.emplace(reinterpret_cast<uintptr_t>(page), region);
    }
    ++regionsMapped_;
    return region;
}

// The caller must have taken the region out of regionsWithFreePages_, since its record is
// destroyed here.
void BindingPool::GiveBackRegion(Region* region) {
    for (uint32_t i = 0; i < Internal::kPagesPerRegion; ++i) {
        pages_.erase(reinterpret_cast<uintptr_t>(region->base + i * Internal::kPageSize));
    }
    // The next mapping at this address must not inherit stale poison.
    Internal::UnpoisonBlock(region->base, Internal::kRegionSize);
    Platform::UnmapRegion(region->base, Internal::kRegionSize);
    region->~Region();
    MemFree(region);
    --regionsMapped_;
}

void* BindingPool::AcquirePage() {
    Platform::CriticalSectionLock lock(mutex_);
    if (regionsWithFreePages_.empty()) {
        Region* region = nullptr;
        // Kept regions are used up before another is mapped.
        if (!keptRegions_.empty()) {
            region = keptRegions_.back();
            keptRegions_.pop_back();
        } else {
            region = MapNewRegion();
        }
        // Scanned while its pages are out: a kept region holds only stale pointers.
        Internal::ScanRegionForPointers(region->base, Internal::kRegionSize);
        regionsWithFreePages_.insert(region);
    }
    Region* region = *regionsWithFreePages_.begin();
    unsigned char* page = region->freePages.back();
    region->freePages.pop_back();
    // Every region in the set must have a free page, or the next call would read the back of an
    // empty vector. With 16 pages, the sixteenth one taken removes the region.
    if (region->freePages.empty()) {
        regionsWithFreePages_.erase(region);
    }
    ++pagesOut_;
    Report();
    return page;
}

void BindingPool::ReleasePage(void* page) {
    Platform::CriticalSectionLock lock(mutex_);
    auto found = pages_.find(reinterpret_cast<uintptr_t>(page));
    // An address that is not one of the pool's pages stops the process before the tables change.
    if (found == pages_.end()) {
        std::abort();
    }
    Region* region = found->second;
    // A region that had a free page already is in the set.
    if (region->freePages.empty()) {
        regionsWithFreePages_.insert(region);
    }
    region->freePages.push_back(static_cast<unsigned char*>(page));
    --pagesOut_;
    if (region->freePages.size() == Internal::kPagesPerRegion) {
        // Must leave the set before it is kept or unmapped, otherwise AcquirePage could still pick
        // it from there.
        regionsWithFreePages_.erase(region);
        Internal::StopScanningRegion(region->base, Internal::kRegionSize);
        // With 64 regions already kept, the next one to become free is unmapped.
        if (keptRegions_.size() < kKeptRegions) {
            // Handed out again whole, from its base, as a fresh one would be.
            Internal::UnpoisonBlock(region->base, Internal::kRegionSize);
            FillFreePages(region->freePages, region->base);
            // Allocates on the first use, and again after ReleaseTables has swapped the list away;
            // otherwise it does nothing.
            keptRegions_.reserve(kKeptRegions);
            keptRegions_.push_back(region);
        } else {
            GiveBackRegion(region);
        }
    }
    Report();
}

bool BindingPool::ReleaseTables() {
    Platform::CriticalSectionLock lock(mutex_);
    if (pagesOut_ != 0) {
        return false;
    }
    // With no page out every mapped region is a kept one, so the loop brings regionsMapped_ to
    // zero. GiveBackRegion leaves this list alone, so walking it stays valid.
    for (Region* region : keptRegions_) {
        GiveBackRegion(region);
    }
    // The tables are empty, but their buckets stay allocated until the containers go; empty
    // containers hold no block.
    PageMap().swap(pages_);
    RegionSet().swap(regionsWithFreePages_);
    RegionList().swap(keptRegions_);
    Report();
    return true;
}

uint32_t BindingPool::PagesOut() const {
    Platform::CriticalSectionLock lock(mutex_);
    return pagesOut_;
}

uint32_t BindingPool::RegionsMapped() const {
    Platform::CriticalSectionLock lock(mutex_);
    return regionsMapped_;
}

uint32_t BindingPool::RegionsKept() const {
    Platform::CriticalSectionLock lock(mutex_);
    return static_cast<uint32_t>(keptRegions_.size());
}

// Both figures are read under one lock: with 5 regions mapped and 2 kept, 3 are in use.
uint32_t BindingPool::RegionsInUse() const {
    Platform::CriticalSectionLock lock(mutex_);
    return regionsMapped_ - static_cast<uint32_t>(keptRegions_.size());
}

}  // namespace Ostrel

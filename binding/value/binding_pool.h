#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "binding/value/internal/heap_allocator.h"
#include "binding/value/internal/size_class.h"
#include "platform/critical_section.h"

namespace Ostrel {

class BindingAllocator;
struct PoolObserver;

// The process-wide supply of 4 KB pages behind every tree's allocator. It maps 64 KB regions
// from the operating system (outside the counted heap). A region whose pages are all free again
// is kept for the next pages, up to kKeptRegions of them, and given back beyond that: a tree
// that is parsed, copied or built and dropped again and again would otherwise map, commit and
// unmap the same regions each time. The library's unload gives the kept ones back. Its lock is
// taken only when a page changes hands. A program that exports a pool observer hears of every
// change of its figures (pool_observer.h).
class BindingPool {
public:
    // 4 MB: room for the pages of a few large trees.
    static constexpr uint32_t kKeptRegions = 64;

    static BindingPool& Global();

    // A block of size 1 to 72 from the allocator's size classes, in constant time.
    static void* Allocate(BindingAllocator& allocator, uint32_t size);
    // Gives a block back to its class; page is the block's page (the class's inline page, or the
    // block's address with the low 12 bits cleared).
    static void Free(Internal::SizeClass& sizeClass, uint32_t size, Internal::PageHeader* page,
                     void* block) {
        uint32_t index = Internal::SizeClassIndex(size);
        if (Internal::PageHeader* empty = Internal::ReturnBlock(sizeClass, index, page, block)) {
            GiveBackEmptyPage(sizeClass, empty);
        }
    }
    // Unlinks a page whose last block came back from its class's list and returns it to the
    // supply.
    static void GiveBackEmptyPage(Internal::SizeClass& sizeClass, Internal::PageHeader* page);

    void* AcquirePage();
    void ReleasePage(void* page);

    // For the library's unload: when every page is back, gives back the kept regions (none is
    // mapped then) and frees the tables' blocks, and tells whether it did; with a page out some
    // tree is alive and needs them. The pool still serves afterwards.
    bool ReleaseTables();

    // Introspection: 4 KB pages handed out and not given back, regions mapped, and those of
    // them kept with every page free.
    uint32_t PagesOut() const;
    uint32_t RegionsMapped() const;
    uint32_t RegionsKept() const;
    // Regions with a page out: RegionsMapped less RegionsKept.
    uint32_t RegionsInUse() const;

    BindingPool(const BindingPool&) = delete;
    BindingPool& operator=(const BindingPool&) = delete;

private:
    struct Region;
    using PageMap =
        std::unordered_map<uintptr_t, Region*, std::hash<uintptr_t>, std::equal_to<uintptr_t>,
                           Internal::HeapAllocator<std::pair<const uintptr_t, Region*>>>;
    using RegionSet = std::unordered_set<Region*, std::hash<Region*>, std::equal_to<Region*>,
                                         Internal::HeapAllocator<Region*>>;
    using RegionList = std::vector<Region*, Internal::HeapAllocator<Region*>>;

    BindingPool();
    ~BindingPool() = default;

    Region* MapNewRegion();
    void GiveBackRegion(Region* region);
    // Tells the observer the figures after a change; under the lock.
    void Report() const;

    mutable Platform::CriticalSection mutex_;
    PageMap pages_;
    // Regions with a page out and a page free; the kept ones, all free, are apart, so pages come
    // from regions in use first and a kept region stays whole.
    RegionSet regionsWithFreePages_;
    RegionList keptRegions_;
    uint32_t pagesOut_;
    uint32_t regionsMapped_;
    const PoolObserver* observer_;
};

}  // namespace Ostrel

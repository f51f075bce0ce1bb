#include "binding/value/binding_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/value/binding_allocator.h"
#include "binding/value/binding_property.h"
#include "binding/value/internal/poison.h"
#include "binding/value/internal/size_class.h"
#include "tests/binding/heap_counters.h"

namespace Ostrel {
namespace {

using Internal::kPageSize;
using Internal::kRegionSize;

// One allocator, destroyed with every block it handed out given back first.
class PoolTest : public ::testing::Test {
protected:
    // Other trees in the process may hold pages already, so the figures read here serve as the
    // zero point for PagesTaken and RegionsTaken.
    void SetUp() override {
        allocator_ = BindingAllocator::Create();
        pagesBefore_ = BindingPool::Global().PagesOut();
        regionsBefore_ = BindingPool::Global().RegionsInUse();
    }
    void TearDown() override {
        // Free is told the size as well as the block, which is why the fixture stores them in
        // pairs. Blocks go back before the allocator is destroyed, and only then are the pool's
        // figures compared.
        for (auto [block, size] : blocks_) {
            allocator_->Free(block, size);
        }
        BindingAllocator::Destroy(allocator_);
        EXPECT_EQ(BindingPool::Global().PagesOut(), pagesBefore_);
        EXPECT_EQ(BindingPool::Global().RegionsInUse(), regionsBefore_);
    }

    void* Take(uint32_t size) {
        void* block = allocator_->Allocate(size);
        blocks_.push_back({block, size});
        return block;
    }
    // Looks up the size recorded by Take and forgets the entry, so TearDown does not free the
    // block again. A block the fixture does not hold fails the case.
    void Give(void* block) {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].first == block) {
                allocator_->Free(block, blocks_[i].second);
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
        FAIL() << "not taken";
    }
    void GiveAll() {
        while (!blocks_.empty()) {
            Give(blocks_.back().first);
        }
    }
    uint32_t PagesTaken() const { return BindingPool::Global().PagesOut() - pagesBefore_; }
    uint32_t RegionsTaken() const { return BindingPool::Global().RegionsInUse() - regionsBefore_; }
    // Needs a block taken earlier from this allocator, because SizeClassOf returns null until the
    // first one has created the table.
    bool IsInline(const void* block, uint32_t size) const {
        return allocator_->SizeClassOf(size)->HoldsInline(block);
    }

    BindingAllocator* allocator_ = nullptr;
    std::vector<std::pair<void*, uint32_t>> blocks_;
    uint32_t pagesBefore_ = 0;
    uint32_t regionsBefore_ = 0;
};

struct ClassFigures {
    uint32_t blockSize;
    // The page header is counted in whole blocks, so this is also the index of the first block
    // that can be handed out.
    uint32_t firstBlock;
    uint32_t inlineBlocks;
    uint32_t pageBlocks;
};

// With 4-byte pointers the page header is 16 bytes; with 8-byte pointers it is 24.
#if UINTPTR_MAX == 0xFFFFFFFFu
constexpr uint32_t kExpectedHeader = 16;
// A 4096-byte page of 40-byte blocks has room for 102, and the 16-byte header costs one, which
// leaves 101. For 4-byte blocks it is 1024 less 4, or 1020. The inline counts fit 144 bytes with
// the header included: 144 / 16 = 9, less 1, is 8.
constexpr ClassFigures kFigures[] = {
    {4, 4, 32, 1020}, {8, 2, 16, 510}, {12, 2, 10, 339},
    {16, 1, 8, 255},  {40, 1, 2, 101}, {72, 1, 1, 55},
};
#else
constexpr uint32_t kExpectedHeader = 24;
// The larger header costs small classes more: 24 bytes are six 4-byte blocks, so 1024 - 6 = 1018
// remain. For 16-byte blocks it is rounded up to two, so 256 - 2 = 254 remain, while the classes
// of 40 and 72 bytes still lose one block.
constexpr ClassFigures kFigures[] = {
    {4, 6, 30, 1018}, {8, 3, 15, 509}, {12, 2, 10, 339},
    {16, 2, 7, 254},  {40, 1, 2, 101}, {72, 1, 1, 55},
};
#endif

TEST(PoolGeometryTest, HeaderAndFirstBlocksMatchThePointerSize) {
    EXPECT_EQ(Internal::kPageHeaderSize, kExpectedHeader);
    for (const ClassFigures& figures : kFigures) {
        // Rounding up keeps the first block clear of the header: a 24-byte header with 16-byte
        // blocks gives index 2, which is byte 32.
        EXPECT_EQ(Internal::FirstBlock(figures.blockSize), figures.firstBlock) << figures.blockSize;
    }
}

// Each class serves its inline page's blocks, then a page's worth from one 4 KB page, and only
// then takes a second page.
TEST_F(PoolTest, EachClassServesExactlyItsInlineAndPageBlocks) {
    for (const ClassFigures& figures : kFigures) {
        SCOPED_TRACE(figures.blockSize);
        for (uint32_t i = 0; i < figures.inlineBlocks; ++i) {
            EXPECT_TRUE(IsInline(Take(figures.blockSize), figures.blockSize));
        }
        EXPECT_EQ(PagesTaken(), 0u);
        void* firstPaged = Take(figures.blockSize);
        EXPECT_FALSE(IsInline(firstPaged, figures.blockSize));
        EXPECT_EQ(PagesTaken(), 1u);
        // Pages lie on multiples of their size, so the remainder is the block's offset within its
        // page.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(firstPaged) % kPageSize,
                  figures.firstBlock * figures.blockSize);
        // Starts at 1 because the first paged block is already taken. The page is exactly full
        // after the loop, and the next block needs a second one.
        for (uint32_t i = 1; i < figures.pageBlocks; ++i) {
            Take(figures.blockSize);
        }
        EXPECT_EQ(PagesTaken(), 1u);
        Take(figures.blockSize);
        EXPECT_EQ(PagesTaken(), 2u);
        // Hands everything back before the next class, so its page counts start from zero again.
        GiveAll();
        EXPECT_EQ(PagesTaken(), 0u);
    }
}

TEST_F(PoolTest, SizesRoundUpToTheirClass) {
    // The table appears with the first block. 13 to 16 bytes share the 16-byte class.
    EXPECT_EQ(allocator_->SizeClassOf(16), nullptr);
    Take(13);
    EXPECT_EQ(allocator_->SizeClassOf(13), allocator_->SizeClassOf(16));
    EXPECT_EQ(allocator_->SizeClassOf(1), allocator_->SizeClassOf(4));
    EXPECT_NE(allocator_->SizeClassOf(12), allocator_->SizeClassOf(13));
    // Only the 13-byte block was taken; asking for a size class does not use up a block.
    EXPECT_EQ(allocator_->SizeClassOf(16)->InlinePage()->used, 1u);
}

TEST_F(PoolTest, APageGoesBackWithItsLastBlockAndItsRegionWithTheLastPage) {
    Take(72);  // the inline block
    void* paged = Take(72);
    EXPECT_EQ(PagesTaken(), 1u);
    // If regions were in use beforehand, the page may have come from one of them and the count
    // need not rise.
    if (regionsBefore_ == 0) {
        EXPECT_EQ(RegionsTaken(), 1u);
    }
    Give(paged);
    EXPECT_EQ(PagesTaken(), 0u);
    EXPECT_EQ(RegionsTaken(), 0u);
}

TEST_F(PoolTest, AFullPageWithOneBlockBackServesThatBlockNext) {
    std::vector<void*> paged;
    // These two blocks fill the inline page of the 40-byte class, so the loop below fills exactly
    // one page from the pool.
    Take(40);
    Take(40);
    for (uint32_t i = 0; i < kFigures[4].pageBlocks; ++i) {
        paged.push_back(Take(40));
    }
    // Both pages full: the class has no current page.
    EXPECT_EQ(allocator_->SizeClassOf(40)->current, nullptr);
    // Neither the first nor the last block of the page, so getting it back below shows that the
    // freed block itself was reused.
    void* middle = paged[paged.size() / 2];
    Give(middle);
    EXPECT_NE(allocator_->SizeClassOf(40)->current, nullptr);
    EXPECT_EQ(Take(40), middle);
    EXPECT_EQ(PagesTaken(), 1u);
}

// A tree's end gives its pages back whole, without freeing a block: full pages, a page that had a
// block back and was filled again, one left with a block back, and part-used ones.
TEST_F(PoolTest, ATeardownGivesBackEveryPageWithItsBlocksStillTaken) {
    BindingAllocator* tree = BindingAllocator::Create();
    const uint32_t inlineBlocks = kFigures[4].inlineBlocks;
    const uint32_t pageBlocks = kFigures[4].pageBlocks;
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < inlineBlocks + 3 * pageBlocks + 5; ++i) {
        blocks.push_back(tree->Allocate(40));
    }
    tree->Allocate(72);
    tree->Allocate(72);
    // The second page is between the others on the full list; the first is at its end.
    tree->Free(blocks[inlineBlocks + pageBlocks + 7], 40);
    tree->Allocate(40);
    tree->Free(blocks[inlineBlocks + 3], 40);
    EXPECT_EQ(PagesTaken(), 5u);
    tree->StartTeardown();
    BindingAllocator::Destroy(tree);
    EXPECT_EQ(PagesTaken(), 0u);
}

// A page's blocks never handed out follow in address order; a block given back is served before
// them, the one given back last first, and the page is full only when both are used up.
TEST_F(PoolTest, GivenBackBlocksComeBeforeTheUntouchedOnesInAddressOrder) {
    const uint32_t size = 40;
    Take(size);
    Take(size);  // the inline page's two blocks
    std::vector<unsigned char*> paged;
    for (int i = 0; i < 4; ++i) {
        paged.push_back(static_cast<unsigned char*>(Take(size)));
    }
    for (size_t i = 1; i < paged.size(); ++i) {
        EXPECT_EQ(paged[i] - paged[i - 1], size);
    }
    Give(paged[1]);
    Give(paged[2]);
    EXPECT_EQ(Take(size), paged[2]);
    EXPECT_EQ(Take(size), paged[1]);
    EXPECT_EQ(static_cast<unsigned char*>(Take(size)), paged[3] + size);
    // The rest of the page, then a full one: the class takes a second page.
    for (uint32_t i = 5; i < kFigures[4].pageBlocks; ++i) {
        Take(size);
    }
    EXPECT_EQ(allocator_->SizeClassOf(size)->current, nullptr);
    EXPECT_EQ(PagesTaken(), 1u);
    Give(paged[0]);
    EXPECT_EQ(Take(size), paged[0]);
    Take(size);
    EXPECT_EQ(PagesTaken(), 2u);
}

TEST_F(PoolTest, FreeingTheLastInlineBlockKeepsTheInlinePage) {
    void* block = Take(72);
    Give(block);
    const Internal::SizeClass* sizeClass = allocator_->SizeClassOf(72);
    // An emptied page from the pool goes back, but the inline page is part of the allocator and
    // stays current with no blocks used, ready to serve the same block again.
    EXPECT_EQ(sizeClass->current, sizeClass->InlinePage());
    EXPECT_EQ(sizeClass->current->used, 0u);
    EXPECT_EQ(PagesTaken(), 0u);
    EXPECT_EQ(Take(72), block);
}

TEST_F(PoolTest, PagesOfSeveralClassesComeBackIndependently) {
    std::vector<void*> small;
    std::vector<void*> large;
    // One block more than the inline page holds, so the last one in each list is the only block on
    // its pool page, and giving it back returns that page without touching the other class.
    for (uint32_t i = 0; i < kFigures[0].inlineBlocks + 1; ++i) {
        small.push_back(Take(4));
    }
    for (uint32_t i = 0; i < kFigures[5].inlineBlocks + 1; ++i) {
        large.push_back(Take(72));
    }
    EXPECT_EQ(PagesTaken(), 2u);
    Give(small.back());
    EXPECT_EQ(PagesTaken(), 1u);
    Give(large.back());
    EXPECT_EQ(PagesTaken(), 0u);
}

// The supply on its own: pages out, regions mapped, and the order pages are handed out.
TEST(PoolSupplyTest, RegionsAreTakenOnDemandAlignedAndFreedWhenAllPagesReturn) {
    BindingPool& pool = BindingPool::Global();
    uint32_t regionsBefore = pool.RegionsInUse();
    uint32_t pagesBefore = pool.PagesOut();
    std::vector<void*> pages;
    // One page more than a region holds, which forces a second region when the pool starts with
    // none in use.
    for (uint32_t i = 0; i < Internal::kPagesPerRegion + 1; ++i) {
        pages.push_back(pool.AcquirePage());
    }
    EXPECT_EQ(pool.PagesOut(), pagesBefore + Internal::kPagesPerRegion + 1);
    if (regionsBefore == 0) {
        EXPECT_EQ(pool.RegionsInUse(), 2u);
        // A new region is handed out from its base upward.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pages[0]) % kRegionSize, 0u);
        for (uint32_t i = 1; i < Internal::kPagesPerRegion; ++i) {
            EXPECT_EQ(static_cast<char*>(pages[i]), static_cast<char*>(pages[0]) + i * kPageSize);
        }
    }
    // The page given back last is handed out first.
    void* back = pages[3];
    pool.ReleasePage(back);
    // The same page comes out again, so its entry in the list is still correct and the loop below
    // releases it once.
    EXPECT_EQ(pool.AcquirePage(), back);
    for (void* page : pages) {
        pool.ReleasePage(page);
    }
    EXPECT_EQ(pool.PagesOut(), pagesBefore);
    EXPECT_EQ(pool.RegionsInUse(), regionsBefore);
}

// A region whose pages all came back stays mapped for the next tree, which takes its pages from
// the base up without mapping anything; past the bound the regions are given back, and the
// unload gives back the kept ones.
TEST(PoolSupplyTest, EmptyRegionsAreKeptForReuseUpToTheBoundAndUnmappedAtTheUnload) {
    BindingPool& pool = BindingPool::Global();
    const uint32_t inUse = pool.RegionsInUse();
    std::vector<void*> pages;
    // Two regions beyond the bound, so that releasing all their pages must give some back and not
    // just keep them.
    const uint32_t regions = BindingPool::kKeptRegions + 2;
    for (uint32_t i = 0; i < regions * Internal::kPagesPerRegion; ++i) {
        pages.push_back(pool.AcquirePage());
    }
    // No exact figure is expected, because regions already in use may have had free pages and
    // supplied some of these.
    EXPECT_GT(pool.RegionsInUse(), inUse + BindingPool::kKeptRegions);
    for (void* page : pages) {
        pool.ReleasePage(page);
    }
    EXPECT_EQ(pool.RegionsInUse(), inUse);
    EXPECT_EQ(pool.RegionsKept(), BindingPool::kKeptRegions);
    EXPECT_EQ(pool.RegionsMapped(), inUse + BindingPool::kKeptRegions);

    const uint32_t mapped = pool.RegionsMapped();
    {
        BindingProperty tree;
        // Enough members to need another region. The count in use rises while the count mapped
        // stays the same, so the region came from the kept ones.
        for (int i = 0; i < 3000; ++i) {
            tree["k" + std::to_string(i)].SetString("v" + std::to_string(i));
        }
        EXPECT_GT(pool.RegionsInUse(), inUse);
        EXPECT_EQ(pool.RegionsMapped(), mapped);
    }
    void* page = pool.AcquirePage();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % kRegionSize, 0u);
    pool.ReleasePage(page);
    EXPECT_EQ(pool.RegionsMapped(), mapped);

    // The tables cannot be released while any page is out, so with other trees alive the rest of
    // the case has nothing to check.
    if (pool.PagesOut() != 0) {
        GTEST_SKIP() << "another tree of this process holds pages";
    }
    EXPECT_TRUE(pool.ReleaseTables());
    EXPECT_EQ(pool.RegionsMapped(), 0u);
    EXPECT_EQ(pool.RegionsKept(), 0u);
}

// The library's unload frees the tables only when no page is out, and the pool serves on.
TEST(PoolSupplyTest, ReleasingTheTablesWaitsForTheLastPageAndKeepsThePoolServing) {
    BindingPool& pool = BindingPool::Global();
    // A single page out is enough for the release to be refused, since that page still has to find
    // its way back through the tables.
    void* held = pool.AcquirePage();
    EXPECT_FALSE(pool.ReleaseTables());
    pool.ReleasePage(held);
    if (pool.PagesOut() != 0) {
        GTEST_SKIP() << "another tree of this process holds pages";
    }
    // Read directly before the release, so the rise that follows shows that the tables really went
    // back to the heap.
    uint64_t freesBefore = Testing::HeapCounter(kFrees);
    EXPECT_TRUE(pool.ReleaseTables());
    EXPECT_GT(Testing::HeapCounter(kFrees), freesBefore);
    EXPECT_EQ(pool.RegionsMapped(), 0u);

    {
        // The pool has no tables now and must build them again for this tree. The tree ends with
        // the block, which returns its pages, and that is what lets the second release succeed.
        BindingProperty tree;
        for (int i = 0; i < 300; ++i) {
            tree["k" + std::to_string(i)].SetString("v" + std::to_string(i));
        }
        EXPECT_GT(pool.PagesOut(), 0u);
        EXPECT_EQ(tree.FindMember("k299").GetString(), "v299");
    }
    EXPECT_EQ(pool.PagesOut(), 0u);
    EXPECT_EQ(pool.RegionsInUse(), 0u);
    EXPECT_TRUE(pool.ReleaseTables());
    EXPECT_EQ(pool.RegionsMapped(), 0u);
}

#if defined(KIV_POISON_POOL)
// A record read after its value let it go is reported, as the heap would report it.
TEST(PoolPoisonDeathTest, AReleasedRecordCannotBeReadUnnoticed) {
    // The statement runs in a child process, whose error output must contain the given text.
    // Replacing the string with a number drops the record's last holder while the pointer to it
    // remains, and the volatile variable keeps the compiler from removing the read that has to be
    // caught.
    EXPECT_DEATH(
        {
            BindingProperty value;
            value["keep"].SetSigned(1);
            value["gone"].SetString("released text");
            const InternedString* record = value["gone"].GetStringRecord();
            value["gone"].SetSigned(2);
            volatile uint32_t hash = record->hash;
            (void)hash;
        },
        "use-after-poison");
}
#endif

}  // namespace
}  // namespace Ostrel

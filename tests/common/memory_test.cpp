#include "common/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "tests/common/probe/operators_probe.h"

namespace Ostrel {
namespace {

using Counters = std::array<uint64_t, kAllocationCounterCount>;

// Returns a copy, so a snapshot taken before an operation can be compared with one taken after it.
Counters ReadCounters() {
    Counters counters{};
    GetAllocationCounters(counters.data());
    return counters;
}

// Starts each test from freshly installed counting hooks.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { InitMemory(); }
};

TEST_F(MemoryTest, CountsAllocationsFreesAndThePeak) {
    void* first = MemAlloc(100);
    void* second = MemAlloc(200);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Sizes are read while both blocks are alive, since first is freed before the counters are
    // checked.
    uint64_t firstSize = MemSize(first);
    uint64_t secondSize = MemSize(second);
    EXPECT_GE(firstSize, 100u);
    MemFree(first);

    Counters counters = ReadCounters();
    // The counters are running totals: a free raises kBytesFreed and leaves kBytesAllocated as it
    // was. The peak dates from before the free, when both blocks were live.
    EXPECT_EQ(counters[kBytesAllocated], firstSize + secondSize);
    EXPECT_EQ(counters[kBytesFreed], firstSize);
    EXPECT_EQ(counters[kAllocations], 2u);
    EXPECT_EQ(counters[kFrees], 1u);
    EXPECT_EQ(counters[kPeakBytes], firstSize + secondSize);
    EXPECT_EQ(counters[kPeakCount], 2u);
    MemFree(second);
}

TEST_F(MemoryTest, FreeOfNullCountsNothing) {
    Counters before = ReadCounters();
    MemFree(nullptr);
    EXPECT_EQ(ReadCounters(), before);
}

// Mends the live block count drifting below zero: a reallocation from null counted a free as
// well, though no block was given back.
TEST_F(MemoryTest, ReallocFromNullIsOneAllocationAndAMoveOneFreeAndOneAllocation) {
    void* block = MemRealloc(nullptr, 50);
    ASSERT_NE(block, nullptr);
    Counters afterGrow = ReadCounters();
    EXPECT_EQ(afterGrow[kFrees], 0u);
    EXPECT_EQ(afterGrow[kAllocations], 1u);
    EXPECT_EQ(afterGrow[kBytesFreed], 0u);
    EXPECT_EQ(afterGrow[kBytesAllocated], MemSize(block));

    uint64_t oldSize = MemSize(block);
    block = MemRealloc(block, 500);
    ASSERT_NE(block, nullptr);
    Counters afterMove = ReadCounters();
    EXPECT_EQ(afterMove[kFrees], 1u);
    EXPECT_EQ(afterMove[kAllocations], 2u);
    EXPECT_EQ(afterMove[kBytesFreed], oldSize);
    EXPECT_EQ(afterMove[kBytesAllocated], oldSize + MemSize(block));
    MemFree(block);
}

// Mends the block count and the peak count going wrong with it: allocations less frees must be
// the live blocks at every moment, however the blocks were made, grown and given back.
TEST_F(MemoryTest, AllocationsLessFreesIsTheLiveBlockCountThroughout) {
    std::vector<void*> live;
    auto expectLive = [&](const char* step) {
        Counters counters = ReadCounters();
        EXPECT_EQ(counters[kAllocations] - counters[kFrees], live.size()) << step;
    };
    for (int i = 0; i < 8; ++i) {
        live.push_back(MemRealloc(nullptr, 16));
    }
    expectLive("grown from null");
    live.push_back(MemAlloc(32));
    live.push_back(MemStrDup("text"));
    expectLive("allocated and duplicated");
    for (void*& block : live) {
        block = MemRealloc(block, 4000);
    }
    expectLive("moved");
    // The byte peak is now: its count is every block held.
    Counters atPeak = ReadCounters();
    EXPECT_EQ(atPeak[kPeakCount], live.size());
    EXPECT_EQ(MemRealloc(live.back(), 0), nullptr);
    live.pop_back();
    expectLive("shrunk to 0");
    MemFree(live.back());
    live.pop_back();
    expectLive("freed");
    for (void* block : live) {
        MemFree(block);
    }
    live.clear();
    expectLive("all given back");
}

TEST_F(MemoryTest, StrDupCopiesAndCounts) {
    char* copy = MemStrDup("kiv-loot");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "kiv-loot");
    Counters counters = ReadCounters();
    EXPECT_EQ(counters[kAllocations], 1u);
    EXPECT_EQ(counters[kBytesAllocated], MemSize(copy));
    MemFree(copy);
}

TEST_F(MemoryTest, PeakCountIsTheLiveCountAtTheBytePeak) {
    void* big = MemAlloc(4000);
    MemFree(big);
    // Three small blocks bring the live count to 3, but their bytes stay below those of the big
    // block. The peak count therefore stays at 1, and the peak bytes equal the bytes freed, as
    // only the big block has been freed.
    void* small[3] = {MemAlloc(8), MemAlloc(8), MemAlloc(8)};
    Counters counters = ReadCounters();
    EXPECT_EQ(counters[kPeakCount], 1u);
    EXPECT_EQ(counters[kPeakBytes], counters[kBytesFreed]);
    for (void* block : small) {
        MemFree(block);
    }
}

// A failed allocation is still one allocation, with no bytes.
TEST(MemoryFailureTest, FailedAllocationCountsWithoutBytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on an impossible allocation";
#else
    InitMemory();
    // If the heap does grant this size, there is no failure to observe, so the test frees the
    // block and skips.
    void* block = MemAlloc(UINT32_MAX);
    if (block != nullptr) {
        MemFree(block);
        GTEST_SKIP() << "the heap granted 4 GiB";
    }
    Counters counters = ReadCounters();
    EXPECT_EQ(counters[kAllocations], 1u);
    EXPECT_EQ(counters[kBytesAllocated], 0u);
#endif
}

// A refused reallocation leaves the block alive: counting it freed would count it twice when it
// is freed, and the live difference would wrap to a peak near 2^64 that the host reads.
TEST(MemoryFailureTest, RefusedReallocationCountsNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on an impossible allocation";
#else
    InitMemory();
    void* block = MemAlloc(64);
    ASSERT_NE(block, nullptr);
    Counters before = ReadCounters();
    void* grown = MemRealloc(block, UINT32_MAX);
    if (grown != nullptr) {
        MemFree(grown);
        GTEST_SKIP() << "the heap granted 4 GiB";
    }
    EXPECT_EQ(ReadCounters(), before);
    MemFree(block);
    Counters after = ReadCounters();
    // One allocation and one free of the same block must balance. Had the refused call counted a
    // free, kFrees would be 2 against 1 allocation.
    EXPECT_EQ(after[kBytesFreed], after[kBytesAllocated]);
    EXPECT_EQ(after[kFrees], after[kAllocations]);
    EXPECT_LE(after[kPeakBytes], after[kBytesAllocated]);
#endif
}

// Shrinking to 0 gives the block back, whatever the heap's realloc makes of 0, and counts one
// free alone (mends the allocation it counted as well).
TEST_F(MemoryTest, ReallocToZeroFreesTheBlock) {
    void* block = MemAlloc(40);
    ASSERT_NE(block, nullptr);
    uint64_t size = MemSize(block);
    EXPECT_EQ(MemRealloc(block, 0), nullptr);
    Counters counters = ReadCounters();
    EXPECT_EQ(counters[kBytesFreed], size);
    EXPECT_EQ(counters[kFrees], 1u);
    EXPECT_EQ(counters[kAllocations], 1u);
}

// The plugin library's operators count inside it and leave the executable's heap alone.
TEST(GlobalOperatorsTest, CountInsideTheLibraryOnly) {
    Counters before{};
    ProbeAllocationCounters(before.data());
    void* block = ProbeNewBlock(64);
    Counters during{};
    ProbeAllocationCounters(during.data());
    EXPECT_EQ(during[kAllocations], before[kAllocations] + 1);

    // This new runs in the test executable, so the library's count must not move.
    auto* local = new int(7);
    Counters afterLocal{};
    ProbeAllocationCounters(afterLocal.data());
    EXPECT_EQ(afterLocal[kAllocations], during[kAllocations]);
    delete local;

    // The block goes back through the library that allocated it, so new[] and delete[] come from
    // the same side.
    ProbeDeleteBlock(block);
    Counters after{};
    ProbeAllocationCounters(after.data());
    EXPECT_EQ(after[kFrees], during[kFrees] + 1);
}

}  // namespace
}  // namespace Ostrel

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "binding/value/binding_allocator.h"
#include "binding/value/binding_pool.h"
#include "binding/value/binding_property.h"
#include "common/memory.h"
#include "tests/binding/heap_counters.h"

namespace Ostrel {
namespace {

// More members than the inline pages hold, so a pooled tree needs pages from the supply.
void AddMembers(BindingProperty& tree, int from, int to) {
    for (int i = from; i < to; ++i) {
        tree["member" + std::to_string(i)].SetSigned(i);
    }
}

// The switch decides for allocators made while it is on, for their whole life; the pool serves
// every other tree as before, and both kinds of tree hold the same values.
TEST(HeapBlocksTest, AllocatorsMadeWhileOnServeEveryBlockFromTheHeap) {
    const uint32_t pagesBefore = BindingPool::Global().PagesOut();
    {
        BindingAllocator::SetHeapBlocksForNewAllocators(true);
        BindingProperty onHeap;
        const uint64_t allocationsBefore = Testing::HeapCounter(kAllocations);
        AddMembers(onHeap, 0, 100);
        BindingAllocator::SetHeapBlocksForNewAllocators(false);
        AddMembers(onHeap, 100, 200);
        EXPECT_EQ(BindingPool::Global().PagesOut(), pagesBefore);
        // At least a node and a key record per member.
        EXPECT_GE(Testing::HeapCounter(kAllocations) - allocationsBefore, 400u);

        BindingProperty pooled;
        AddMembers(pooled, 0, 200);
        EXPECT_GT(BindingPool::Global().PagesOut(), pagesBefore);
        EXPECT_EQ(onHeap, pooled);

        BindingProperty copy(onHeap);
        EXPECT_EQ(copy, onHeap);
    }
    EXPECT_EQ(BindingPool::Global().PagesOut(), pagesBefore);
}

}  // namespace
}  // namespace Ostrel

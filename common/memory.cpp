#include "common/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/heap.h"

namespace Ostrel {
namespace {

struct AllocationCounters {
    std::atomic<uint64_t> values[kAllocationCounterCount];
};

// Constant-initialised, so the first allocation made while global objects are built finds them.
constinit AllocationHooks g_hooks{};
constinit AllocationCounters g_counters{};
constinit std::atomic<AllocationCounters*> g_installedCounters{nullptr};
constinit std::atomic<bool> g_initialised{false};

uint32_t BlockSize(void* block) { return static_cast<uint32_t>(Platform::HeapBlockSize(block)); }

void Add(AllocationCounters& counters, AllocationCounter which, uint64_t amount) {
    counters.values[which].fetch_add(amount, std::memory_order_relaxed);
}

// Each counter is atomic by itself; the peak pair as a whole is not (a racing smaller raise may
// win), which only blurs the two peak figures.
void UpdatePeaks(AllocationCounters& counters) {
    uint64_t live = counters.values[kBytesAllocated].load(std::memory_order_relaxed) -
                    counters.values[kBytesFreed].load(std::memory_order_relaxed);
    if (live > counters.values[kPeakBytes].load(std::memory_order_relaxed)) {
        counters.values[kPeakBytes].store(live, std::memory_order_relaxed);
        counters.values[kPeakCount].store(
            counters.values[kAllocations].load(std::memory_order_relaxed) -
                counters.values[kFrees].load(std::memory_order_relaxed),
            std::memory_order_relaxed);
    }
}

// An allocation counts also when it failed; only a block it got adds bytes.
void CountAllocation(AllocationCounters& counters, void* block) {
    Add(counters, kBytesAllocated, block != nullptr ? MemSize(block) : 0);
    Add(counters, kAllocations, 1);
    UpdatePeaks(counters);
}

void* CountingAlloc(uint32_t size, void* user) {
    void* block = std::malloc(size);
    CountAllocation(*static_cast<AllocationCounters*>(user), block);
    return block;
}

void CountingFree(void* block, void* user) {
    if (block == nullptr) {
        return;
    }
    auto& counters = *static_cast<AllocationCounters*>(user);
    uint32_t size = MemSize(block);
    std::free(block);
    Add(counters, kBytesFreed, size);
    Add(counters, kFrees, 1);
}

// A reallocation from null is one allocation and one to size 0 one free, nothing more, so that
// allocations less frees stays the number of live blocks. A moved or resized block is one free
// and one allocation. A refused reallocation counts nothing: the old block stays alive and its
// later free counts it. A size of 0 frees the block (realloc's own handling of 0 differs between
// heaps, and its null result would read as a refusal).
void* CountingRealloc(void* block, uint32_t size, void* user) {
    if (block == nullptr) {
        return CountingAlloc(size, user);
    }
    if (size == 0) {
        CountingFree(block, user);
        return nullptr;
    }
    auto& counters = *static_cast<AllocationCounters*>(user);
    uint32_t oldSize = MemSize(block);
    void* newBlock = std::realloc(block, size);
    if (newBlock == nullptr) {
        return nullptr;
    }
    Add(counters, kBytesFreed, oldSize);
    Add(counters, kFrees, 1);
    CountAllocation(counters, newBlock);
    return newBlock;
}

char* CountingStrDup(const char* text, void* user) {
    char* copy = Platform::HeapStrDup(text);
    CountAllocation(*static_cast<AllocationCounters*>(user), copy);
    return copy;
}

}  // namespace

void* MemAlloc(uint32_t size) {
    if (!g_initialised.load(std::memory_order_acquire)) {
        InitMemory();
    }
    return g_hooks.alloc != nullptr ? g_hooks.alloc(size, g_hooks.user) : std::malloc(size);
}

void MemFree(void* block) {
    if (g_hooks.free != nullptr) {
        g_hooks.free(block, g_hooks.user);
    } else {
        std::free(block);
    }
}

void* MemRealloc(void* block, uint32_t size) {
    return g_hooks.realloc != nullptr ? g_hooks.realloc(block, size, g_hooks.user)
                                      : std::realloc(block, size);
}

char* MemStrDup(const char* text) {
    return g_hooks.strdup != nullptr ? g_hooks.strdup(text, g_hooks.user)
                                     : Platform::HeapStrDup(text);
}

uint32_t MemSize(void* block) {
    return g_hooks.msize != nullptr ? g_hooks.msize(block, g_hooks.user) : BlockSize(block);
}

bool SetAllocationHooks(AllocHook alloc, FreeHook free, ReallocHook realloc, StrDupHook strdup,
                        MSizeHook msize, void* user) {
    g_hooks = AllocationHooks{alloc, free, realloc, strdup, msize, user};
    return true;
}

void GetAllocationCounters(uint64_t out[kAllocationCounterCount]) {
    AllocationCounters* counters = g_installedCounters.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < kAllocationCounterCount; ++i) {
        out[i] = counters != nullptr ? counters->values[i].load(std::memory_order_relaxed) : 0;
    }
}

void InitMemory() {
    g_initialised.store(true, std::memory_order_release);
    InstallAllocationCounters();
}

void InstallAllocationCounters() {
    for (auto& value : g_counters.values) {
        value.store(0, std::memory_order_relaxed);
    }
    // The counting hooks size blocks through MemSize, which falls back to _msize: no msize hook.
    SetAllocationHooks(CountingAlloc, CountingFree, CountingRealloc, CountingStrDup, nullptr,
                       &g_counters);
    g_installedCounters.store(&g_counters, std::memory_order_release);
}

}  // namespace Ostrel

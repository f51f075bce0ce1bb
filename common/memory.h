#pragma once

#include <cstdint>

namespace Ostrel {

// The plugin's one memory layer. Every heap block of the plugin's own code, its global operator
// new and delete included, comes from here; the first allocation installs the counting hooks.

using AllocHook = void* (*)(uint32_t size, void* user);
using FreeHook = void (*)(void* block, void* user);
using ReallocHook = void* (*)(void* block, uint32_t size, void* user);
using StrDupHook = char* (*)(const char* text, void* user);
using MSizeHook = uint32_t (*)(void* block, void* user);

// A null hook falls back to the standard heap function of the same name.
struct AllocationHooks {
    AllocHook alloc;
    FreeHook free;
    ReallocHook realloc;
    StrDupHook strdup;
    MSizeHook msize;
    void* user;
};

// Indexes into the counters that GetAllocationCounters reports, in their fixed order.
enum AllocationCounter : uint32_t {
    kPeakBytes = 0,
    kPeakCount = 1,
    kBytesAllocated = 2,
    kAllocations = 3,
    kBytesFreed = 4,
    kFrees = 5,
    kAllocationCounterCount = 6,
};

void* MemAlloc(uint32_t size);
void MemFree(void* block);
void* MemRealloc(void* block, uint32_t size);
char* MemStrDup(const char* text);
uint32_t MemSize(void* block);

bool SetAllocationHooks(AllocHook alloc, FreeHook free, ReallocHook realloc, StrDupHook strdup,
                        MSizeHook msize, void* user);
void GetAllocationCounters(uint64_t out[kAllocationCounterCount]);
void InitMemory();
void InstallAllocationCounters();

}  // namespace Ostrel

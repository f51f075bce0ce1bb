#pragma once

// One figure of the memory layer's counters, for tests that check where blocks come from.

#include <cstdint>

#include "common/memory.h"

namespace Ostrel::Testing {

inline uint64_t HeapCounter(AllocationCounter which) {
    uint64_t counters[kAllocationCounterCount];
    GetAllocationCounters(counters);
    return counters[which];
}

}  // namespace Ostrel::Testing

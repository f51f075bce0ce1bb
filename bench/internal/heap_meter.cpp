/*
 * Turns the memory layer's counters into the figures MeasureHeap returns.
 */
#include "bench/internal/heap_meter.h"

namespace Ostrel::Bench {

void RestartCounters() { InstallAllocationCounters(); }

HeapFigures ReadFigures() {
    uint64_t counters[kAllocationCounterCount];
    GetAllocationCounters(counters);
    HeapFigures figures;
    figures.peakBytes = counters[kPeakBytes];
    // Unsigned: freeing blocks allocated before the restart could make this wrap around.
    figures.retainedBytes = counters[kBytesAllocated] - counters[kBytesFreed];
    figures.regions = BindingPool::Global().RegionsInUse();
    return figures;
}

}  // namespace Ostrel::Bench

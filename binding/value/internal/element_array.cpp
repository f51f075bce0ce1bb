/*
 * Sizes and frees the element block of a collection. The append paths first work out a doubled
 * capacity, and every growth ends in TryGrow, which updates the fields only once it has the new
 * block. Growing leaves count as it was.
 */
#include "binding/value/internal/element_array.h"

#include <cstdlib>

#include "binding/value/binding_property.h"
#include "common/memory.h"

namespace Ostrel::Internal {

void ElementArray::Grow(uint32_t minimum) {
    if (!TryGrow(minimum)) {
        std::abort();
    }
}

bool ElementArray::TryGrow(uint32_t minimum) {
    if (minimum <= capacity) {
        return true;
    }
    // Too large a request ends the process even here; false is returned only for a refused block.
    if (minimum > BindingProperty::kMaxElementCount) {
        std::abort();
    }
    auto bytes = static_cast<uint32_t>(minimum * sizeof(BindingProperty));
    // A first block needs no reallocation and its bookkeeping.
    void* block = data == nullptr ? MemAlloc(bytes) : MemRealloc(data, bytes);
    if (block == nullptr) {
        return false;
    }
    data = static_cast<BindingProperty*>(block);
    capacity = minimum;
    return true;
}

namespace {

// Doubling from four, so a run of appends moves the array a logarithmic number of times.
uint32_t GrownCapacity(uint32_t capacity, uint32_t needed) {
    uint32_t limit = BindingProperty::kMaxElementCount;
    // Above half the limit the capacity jumps to the limit, so doubling cannot pass it. Capacity 8
    // with 9 needed gives 16, with 20 needed gives 20.
    uint32_t grown = capacity < 4 ? 4 : (capacity > limit / 2 ? limit : capacity * 2);
    return needed > grown ? needed : grown;
}

}  // namespace

void ElementArray::GrowFor(uint32_t needed) {
    if (needed <= capacity) {
        return;
    }
    Grow(GrownCapacity(capacity, needed));
}

bool ElementArray::TryGrowForAppend() {
    return count < capacity || TryGrow(GrownCapacity(capacity, count + 1));
}

void ElementArray::Release() {
    MemFree(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}

}  // namespace Ostrel::Internal

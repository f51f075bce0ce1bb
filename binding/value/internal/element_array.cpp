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

void ElementArray::GrowFor(uint32_t needed) {
    if (needed <= capacity) {
        return;
    }
    uint32_t limit = BindingProperty::kMaxElementCount;
    uint32_t grown = capacity < 4 ? 4 : (capacity > limit / 2 ? limit : capacity * 2);
    Grow(needed > grown ? needed : grown);
}

void ElementArray::Release() {
    MemFree(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}

}  // namespace Ostrel::Internal

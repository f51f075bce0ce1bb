#pragma once

#include <cstdint>

namespace Ostrel {

class BindingProperty;

namespace Internal {

// The elements of a collection, in one block of the counted heap. Growing relocates the
// elements as plain bytes: a value holds no pointer into itself and nothing points at an
// element's storage, and running the value's copy or move would make new roots instead.
struct ElementArray {
    BindingProperty* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    // Capacity of at least the count; the count must not exceed the element limit. A block the
    // heap refuses ends the process: callers that can fail use TryGrow.
    void Grow(uint32_t minimum);
    // As Grow; false, with the array unchanged, when the heap refuses the block.
    [[nodiscard]] bool TryGrow(uint32_t minimum);
    // Room for at least needed elements, doubling the capacity (from four) when short, so a
    // run of appends moves the array only a logarithmic number of times.
    void GrowFor(uint32_t needed);
    // Room for one more element.
    void GrowForAppend() { GrowFor(count + 1); }
    // As GrowForAppend; false, with the array unchanged, when the heap refuses the room.
    [[nodiscard]] bool TryGrowForAppend();
    // The storage only; the elements must have been destroyed.
    void Release();
};

}  // namespace Internal
}  // namespace Ostrel

#pragma once

#include <cstdint>

namespace Ostrel {

class BindingProperty;

// What the copies made for aliases add to the document: values, and bytes of text and blobs.
struct YamlAliasCost {
    uint64_t values = 0;
    uint64_t bytes = 0;

    bool Exceeds(const YamlAliasCost& budget) const {
        return values > budget.values || bytes > budget.bytes;
    }
};

// How deep the containers of a value go (a scalar 0) and what copying it costs; counting stops
// once the cost passes `budget`. The value is within the nesting limit, so recursion is bounded.
void MeasureYamlAlias(const BindingProperty& value, uint32_t& height, YamlAliasCost& cost,
                      const YamlAliasCost& budget);

}  // namespace Ostrel

/*
 * Walks a value tree depth first, adding to a running cost and stopping early once that passes the
 * budget.
 */
#include "binding/codecs/internal/yaml_alias_cost.h"

#include <algorithm>

#include "binding/value/binding_property.h"

namespace Ostrel {

// cost accumulates across calls while height restarts at 0: [[1], 2] adds 4 values and gives
// height 2.
void MeasureYamlAlias(const BindingProperty& value, uint32_t& height, YamlAliasCost& cost,
                      const YamlAliasCost& budget) {
    height = 0;
    ++cost.values;
    if (value.IsString() || value.GetType() == BindingPropertyType::Blob) {
        cost.bytes += value.Size();
    }
    // Stopping early can leave height too low, so it is exact only while cost is within budget.
    if (cost.Exceeds(budget)) {
        return;
    }
    uint32_t childHeight = 0;
    if (value.IsCollection()) {
        const size_t size = value.Size();
        for (size_t i = 0; i < size && !cost.Exceeds(budget); ++i) {
            MeasureYamlAlias(value.GetElement(i), childHeight, cost, budget);
            height = std::max(height, childHeight);
        }
        // Even an empty collection is one level deep.
        ++height;
    } else if (value.IsStructure()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd() && !cost.Exceeds(budget);
             ++it) {
            MeasureYamlAlias(it->second, childHeight, cost, budget);
            height = std::max(height, childHeight);
        }
        ++height;
    }
}

}  // namespace Ostrel

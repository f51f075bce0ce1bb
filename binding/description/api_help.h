#pragma once

// The registry's description of itself: every registered function, type and event as a value,
// in one of the help formats. Full gives, under "functions", "types" and "events", a collection
// of help records converted through their registered help types; Epytext gives under each a
// structure of epytext texts named by entry. Describing never fails: an entry whose help record
// cannot be converted (its help type is not registered in the entry's registry) leaves an empty
// element, and an unknown format adds nothing.

#include <cstdint>
#include <vector>

#include "binding/description/help_types.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"

namespace Ostrel {

class BindingRegistry;

// The three lists are described in name order (byte order). Each of the three members exists in
// out afterwards; with nothing to describe it is the empty value.
void DescribeBindingApi(BindingProperty& out,
                        const std::vector<const BindingFunctionDescriptor*>& functions,
                        const std::vector<const BindingTypeDescriptor*>& types,
                        const std::vector<const BindingEventDescriptor*>& events, uint32_t format);
// Everything the registry holds.
void DescribeBindingApi(BindingProperty& out, const BindingRegistry& registry, uint32_t format);

// One entry added to the member for "functions", "types" or "events".
void DescribeFunction(BindingProperty& member, const BindingFunctionDescriptor& function,
                      uint32_t format);
void DescribeType(BindingProperty& member, const BindingTypeDescriptor& type, uint32_t format);
void DescribeEvent(BindingProperty& member, const BindingEventDescriptor& event, uint32_t format);

// The help records of the Full format.
[[nodiscard]] BindingFullFunctionHelp FunctionHelp(const BindingFunctionDescriptor& function);
[[nodiscard]] BindingFullTypeHelp TypeHelp(const BindingTypeDescriptor& type);
[[nodiscard]] BindingFullEventHelp EventHelp(const BindingEventDescriptor& event);

}  // namespace Ostrel

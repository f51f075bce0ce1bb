/*
 * Walks a value for a visitor and returns Walk's answer unchanged.
 */
#include "binding/binding_property.h"
#include "binding/internal/value_walk.h"

namespace Ostrel {

bool BindingProperty::Accept(BindingValueVisitor& visitor) const { return Walk(visitor); }

}  // namespace Ostrel

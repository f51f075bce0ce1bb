/*
 * Instantiates the shared walk for the visitor interface, with virtual calls.
 */
#include "binding/value/binding_property.h"
#include "binding/value/binding_property_walk.h"

namespace Ostrel {

bool BindingProperty::Accept(BindingValueVisitor& visitor) const { return Walk(visitor); }

}  // namespace Ostrel
